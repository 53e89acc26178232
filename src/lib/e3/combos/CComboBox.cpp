/*
 * Orders list texts by the locale's collation and drives a combo box that pairs a short code edit
 * with its drop-down list. CollatedOrder gives a permutation of its keys. When every key is made
 * of simple Latin-1 characters, it sorts by compact primary ranks from a per-locale table built
 * once through ICU, and only keys tied there are ordered by Qt sort keys. The combo box keeps the
 * codes in codes_, parallel to its items. The code edit and the selected item keep each other in
 * step, and inHandler_ stops the loop between them. Its published Left, Width and TabOrder
 * describe the code and the list as one pair.
 */
#include "e3/combos/CComboBox.h"

#include "e3/common/Contract.h"
#include "framework/StandardProps.h"
#include "u3/ScopeExit.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>

#include <unicode/ucol.h>
#include <unicode/uset.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <map>
#include <set>
#include <memory>
#include <numeric>
#include <string_view>

namespace e3 {

// The value names of the Sorted property, in the order of TSortedType (none, by code, by text).
const fw::TEnumType SortedTypeType {"TSortedType", {"stNone", "stCode", "stText"}};

namespace {

using Collator = std::unique_ptr<UCollator, decltype(&ucol_close)>;
// A rank no real rank can reach, since ranks are capped at 255 below; any text holding such a
// character leaves the fast path.
constexpr uint16_t kNotSimple = 0xFFFF;

// The place of each character U+0000..U+00FF in the primary order of the
// collation QCollator uses for the locale (0: ignored altogether), for the
// characters that stand alone for one primary weight; kNotSimple for the
// others (expansions such as "\u00E6" and the first characters of
// contractions such as the Czech "ch"). Ranks come from ICU, the library
// under QCollator, so that they compare as its primary weights do.
struct PrimaryTable {
    std::array<uint16_t, 256> rank;
    // The characters that begin a contraction, with the characters that
    // follow them in one ("l" and the middle dot in most languages): a text
    // with such a pair has no simple first level.
    std::array<std::bitset<256>, 256> followers;
    // The characters that begin at least one multi-character item; followers is consulted only for
    // these.
    std::bitset<256> starts;
};

PrimaryTable MakePrimaryTable(const QLocale& locale)
{
    PrimaryTable table;
    table.rank.fill(kNotSimple);
    // ICU locale names use underscores where BCP 47 uses hyphens, e.g. "de-CH" becomes "de_CH".
    const QByteArray name = locale.bcp47Name().replace(QLatin1Char('-'), QLatin1Char('_')).toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    Collator collator(ucol_open(name.constData(), &status), &ucol_close);
    // On any failure the table stays all kNotSimple, so every non-empty text falls back to full
    // collation keys.
    if (U_FAILURE(status) || !collator)
        return table;
    ucol_setAttribute(collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    // Primary strength keeps only base-letter weights, so "a" and "A" get the same key and
    // therefore the same rank.
    ucol_setStrength(collator.get(), UCOL_PRIMARY);
    ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    // Non-ignorable handling gives spaces and punctuation real primary weights instead of skipping
    // them.
    ucol_setAttribute(collator.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    if (U_FAILURE(status))
        return table;

    // special: 1 starts a contraction, 2 expands to several weights.
    std::array<int, 256> special {};
    std::unique_ptr<USet, decltype(&uset_close)> contractions(uset_openEmpty(), &uset_close);
    std::unique_ptr<USet, decltype(&uset_close)> expansions(uset_openEmpty(), &uset_close);
    ucol_getContractionsAndExpansions(collator.get(), contractions.get(), expansions.get(), true, &status);
    if (U_FAILURE(status))
        return table;
    // Expansions are marked first, so a character found in both sets ends up marked by the
    // contractions pass.
    for (USet* set : {expansions.get(), contractions.get()}) {
        const int mark = set == contractions.get() ? 1 : 2;
        const int32_t items = uset_getItemCount(set);
        for (int32_t i = 0; i < items; ++i) {
            UChar32 first = 0, last = 0;
            UChar text[64];
            UErrorCode itemStatus = U_ZERO_ERROR;
            const int32_t length = uset_getItem(set, i, &first, &last, text, 64, &itemStatus);
            // A multi-character item marks its first character as a contraction start and its
            // second as a follower of that start, when both are below 256.
            if (length > 1) {
                if (text[0] < 256) {
                    table.starts.set(text[0]);
                    if (text[1] < 256)
                        table.followers[text[0]].set(text[1]);
                }
            } else if (length > 0 || itemStatus == U_BUFFER_OVERFLOW_ERROR) {
                if (text[0] < 256)
                    special[text[0]] = (length == 1 && mark == 2) ? 2 : 1;
            } else if (length == 0) {
                // A length of 0 means a range item: each code point in first..last below 256 gets
                // this set's mark.
                for (UChar32 c = first; c <= last && c < 256; ++c)
                    special[static_cast<size_t>(c)] = mark;
            }
        }
    }

    auto primaryKey = [&](int c, std::string& out) {
        const UChar u = static_cast<UChar>(c);
        uint8_t key[64];
        // The sort key of the single character alone at primary strength; a key longer than the
        // 64-byte buffer is treated as a failure and the character is left out.
        const int32_t size = ucol_getSortKey(collator.get(), &u, 1, key, sizeof key);
        if (size <= 0 || size > static_cast<int32_t>(sizeof key))
            return false;
        // The key ends with a zero byte; nothing before it means ignored.
        out.assign(reinterpret_cast<const char*>(key), static_cast<size_t>(size - 1));
        return true;
    };
    std::vector<std::pair<std::string, int>> keys;
    std::set<std::string> single;
    for (int c = 0; c < 256; ++c) {
        std::string key;
        // Only unmarked characters give the keys that define the ranks; their keys also fill
        // single for the expansion check below.
        if (special[static_cast<size_t>(c)] == 0 && primaryKey(c, key)) {
            single.insert(key);
            keys.emplace_back(std::move(key), c);
        }
    }
    // An expansion whose first level is one weight that a plain character has
    // (an accented letter: its letter, then its accent) counts as that one.
    for (int c = 0; c < 256; ++c) {
        std::string key;
        if (special[static_cast<size_t>(c)] == 2 && primaryKey(c, key) && (key.empty() || single.count(key)))
            keys.emplace_back(std::move(key), c);
    }
    // Sorting by key puts ignorable characters (empty keys) first and groups characters with equal
    // weights together.
    std::sort(keys.begin(), keys.end());
    uint16_t rank = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].first.empty()) {
            table.rank[static_cast<size_t>(keys[i].second)] = 0;
            continue;
        }
        // Equal keys share a rank and each new key takes the next one, e.g. keys for "a", "A", "b"
        // give ranks 1, 1, 2; rank 0 is left for ignored characters.
        if (rank == 0 || keys[i].first != keys[i - 1].first)
            ++rank;
        // Ranks are kept in one byte each; Latin-1 has room for them.
        table.rank[static_cast<size_t>(keys[i].second)] = rank <= 255 ? rank : kNotSimple;
    }
    return table;
}

// Builds each locale's table once and keeps it for the life of the program; std::map nodes do not
// move, so the returned reference stays valid.
const PrimaryTable& PrimaryTableFor(const QLocale& locale)
{
    static std::map<QString, PrimaryTable> tables;
    const QString name = locale.bcp47Name();
    auto it = tables.find(name);
    if (it == tables.end())
        it = tables.emplace(name, MakePrimaryTable(locale)).first;
    return it->second;
}

// The primary ranks of a UTF-8 text whose characters are all simple ones
// below U+0100 (ignored characters left out); false otherwise.
bool PrimaryRanks(std::string_view text, const PrimaryTable& table, std::string& out)
{
    // 256 means no previous character yet, so the contraction check is skipped for the first
    // character.
    unsigned previous = 256;
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        unsigned code = c;
        if (c >= 0x80) {
            // Only the lead bytes 0xC2 and 0xC3 encode U+0080..U+00FF in UTF-8; any other
            // non-ASCII byte or a truncated pair makes the text not simple.
            if ((c != 0xC2 && c != 0xC3) || i + 1 >= text.size())
                return false;
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = ((c & 0x1Fu) << 6) | (next & 0x3Fu);
            ++i;
        }
        const uint16_t rank = table.rank[code];
        if (rank == kNotSimple)
            return false;
        // A start followed by one of its followers could collate as one unit, so the pair cannot
        // be ranked character by character. Ignored characters still count as the previous
        // character here.
        if (previous < 256 && table.starts[previous] && table.followers[previous][code])
            return false;
        previous = code;
        // Ignored characters add nothing to out; an empty text gives an empty rank string and
        // still counts as simple.
        if (rank != 0)
            out.push_back(static_cast<char>(rank));
    }
    return true;
}

} // namespace

// The views point into keys and live only during the call; the result indexes keys in the same
// way.
std::vector<size_t> CollatedOrder(const std::vector<std::string>& keys)
{
    return CollatedOrder(std::vector<std::string_view>(keys.begin(), keys.end()));
}

// Returns order with order[k] the index of the k-th key in collated order, case ignored; keys that
// collate equal keep their input order.
std::vector<size_t> CollatedOrder(const std::vector<std::string_view>& keys)
{
    // Without a language (the C locale) Qt collates by code point, which puts
    // every capital before every small letter and accented letters last;
    // the common Latin rules stand in for it.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), size_t {0});
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);

    // The collation ignores letter case, so its first level alone orders texts
    // whose base letters differ. For texts of simple Latin-1 characters that
    // level is a string of ranks, compared without a collation key; only the
    // texts equal there are ordered by their whole keys.
    const PrimaryTable& table = PrimaryTableFor(locale);
    std::string ranks;
    // Only a capacity guess; ranks grows as needed.
    ranks.reserve(keys.size() * 12);
    std::vector<size_t> start(keys.size() + 1);
    bool simple = true;
    // Stops at the first key that is not simple; the ranks gathered so far are then unused,
    // because the full-key path below does not read them.
    for (size_t i = 0; i < keys.size() && simple; ++i) {
        start[i] = ranks.size();
        simple = PrimaryRanks(keys[i], table, ranks);
    }
    if (simple) {
        start[keys.size()] = ranks.size();
        // The rank string of key i, taken from the concatenated buffer through start offsets.
        auto primary = [&](size_t i) { return std::string_view(ranks.data() + start[i], start[i + 1] - start[i]); };
        // The first sixteen ranks as two numbers decide most comparisons;
        // they are sorted together with the position, without a lookup.
        struct Entry {
            uint64_t head, next;
            size_t index;
        };
        // Packs ranks from..from+7 of key i into a big-endian number, padding with 0 past the end.
        // Real ranks are at least 1, so a shorter prefix sorts first, as in a string compare:
        // ranks {3,4} give 0x0304000000000000, below {3,4,1}.
        auto ranksAt = [&](size_t i, size_t from) {
            uint64_t h = 0;
            for (size_t k = from; k < from + 8; ++k)
                h = (h << 8) | (start[i] + k < start[i + 1] ? static_cast<unsigned char>(ranks[start[i] + k]) : 0u);
            return h;
        };
        std::vector<Entry> entries(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            entries[i] = {ranksAt(i, 0), ranksAt(i, 8), i};
        std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
            if (a.head != b.head)
                return a.head < b.head;
            if (a.next != b.next)
                return a.next < b.next;
            // Only keys equal in their first sixteen ranks reach the full rank comparison; the
            // index breaks exact ties, which keeps input order.
            const int c = primary(a.index).compare(primary(b.index));
            return c != 0 ? c < 0 : a.index < b.index;
        });
        for (size_t i = 0; i < entries.size(); ++i)
            order[i] = entries[i].index;
        // Walks runs of keys with equal primary ranks, which the ignored case makes possible, e.g.
        // "ab" and "AB". Only those runs are reordered by full Qt keys.
        for (size_t from = 0; from < order.size();) {
            size_t to = from + 1;
            while (to < order.size() && primary(order[to]) == primary(order[from]))
                ++to;
            if (to - from > 1) {
                std::vector<std::pair<QCollatorSortKey, size_t>> tied;
                for (size_t k = from; k < to; ++k)
                    tied.emplace_back(collator.sortKey(QString::fromUtf8(
                                          keys[order[k]].data(), static_cast<qsizetype>(keys[order[k]].size()))),
                                      order[k]);
                // stable_sort keeps input order inside each run for keys that compare equal in
                // full as well.
                std::stable_sort(tied.begin(), tied.end(),
                                 [](const auto& x, const auto& y) { return x.first.compare(y.first) < 0; });
                for (size_t k = from; k < to; ++k)
                    order[k] = tied[k - from].second;
            }
            from = to;
        }
        return order;
    }

    // Fallback when any key is not simple: every key gets a full collation key.
    std::vector<QCollatorSortKey> sortKeys;
    sortKeys.reserve(keys.size());
    for (std::string_view key : keys)
        sortKeys.push_back(collator.sortKey(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sortKeys[a].compare(sortKeys[b]) < 0; });
    return order;
}

namespace {

// A code in capitals: ASCII directly, anything else as Qt upper-cases it.
std::string UpperCode(std::string_view code)
{
    std::string out(code);
    for (char& c : out) {
        // One non-ASCII byte sends the whole original text through Qt's Unicode upper-casing;
        // ASCII-only codes never build a QString.
        if (static_cast<unsigned char>(c) >= 0x80)
            return QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())).toUpper().toStdString();
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

} // namespace

// Replaces each code point listed below with the plain ASCII letter it is mapped to. Other
// characters, capitals among them, pass unchanged.
std::string FoldFrenchAccents(const std::string& text)
{
    QString folded = QString::fromStdString(text);
    for (QChar& c : folded) {
        switch (c.unicode()) {
        case 0xE2:
        case 0xE6: c = QLatin1Char('a'); break;
        case 0xE7: c = QLatin1Char('c'); break;
        case 0xE8:
        case 0xE9: c = QLatin1Char('e'); break;
        case 0xEE: c = QLatin1Char('i'); break;
        case 0xF4: c = QLatin1Char('o'); break;
        case 0xFB: c = QLatin1Char('u'); break;
        default: break;
        }
    }
    return folded.toStdString();
}

// The code edit in front of the list. It is an edit of the engine's kind, but
// its enabled state is its combo box's: a container that passes Enabled or
// LockedEdit to its children reaches it as a sibling of the combo box, and
// must not unlock or enable the code of a locked or disabled combo box.
class TComboCodeEdit : public Te3_Edit, public IPartOfOwner {
    // Its type info is the StaticClass defined after the class.
    FW_CLASS()
public:
    explicit TComboCodeEdit(Te3CustomCComboBox* combo) : Te3_Edit(combo), combo_(combo) {}

    // Called by the combo box's destructor, after which Follow treats the edit as enabled.
    void ForgetCombo() { combo_ = nullptr; }

    // The requested value is ignored: the edit always takes its combo box's enabled state.
    void SetEnabled(bool) override { Follow(); }

    void Follow()
    {
        // Without a combo box the edit counts as enabled.
        const bool enabled = combo_ ? combo_->GetEnabled() : true;
        if (enabled == GetEnabled())
            return;
        TAlignEdit::SetEnabled(enabled);
        // The colour is not set while the form is loading, being read or designed.
        if (!HasState(fw::csLoading | fw::csReading | fw::csDesigning))
            SetColor(enabled ? NormalColor() : GetDisabledColor());
    }

    // The combo box locks its code by disabling it.
    void IgnoreLock(bool) {}

private:
    Te3CustomCComboBox* combo_;
};

// Registers LockedEdit with IgnoreLock as its setter, so a form setting LockedEdit on the code
// edit changes nothing.
const fw::TClassInfo& TComboCodeEdit::StaticClass()
{
    static const fw::TClassInfo info {
        "TComboCodeEdit",
        &Te3_Edit::StaticClass(),
        fw::TRows<TComboCodeEdit> {
            fw::prop::Boolean<TComboCodeEdit>("LockedEdit", &TComboCodeEdit::GetLockedEdit,
                                              &TComboCodeEdit::IgnoreLock),
        },
    };
    return info;
}

const fw::TClassInfo& Te3CustomCComboBox::StaticClass()
{
    static const fw::TClassInfo info {"Te3CustomCComboBox", &Te3CustomComboBox::StaticClass(), {}};
    return info;
}

// The list part is a drop-down list, so the code edit is the only place where text is typed.
Te3CustomCComboBox::Te3CustomCComboBox(fw::TComponent* owner) : Te3CustomComboBox(owner, csDropDownList)
{
    // The combo box owns the edit; codeEdit_ is a guard, so every later use checks that the edit
    // still exists.
    auto* edit = new TComboCodeEdit(this);
    codeEdit_ = edit;
    edit->SetAutoSize(false);
    // Codes default to at most two characters; CodeLength changes this.
    edit->SetMaxLength(2);
    edit->OnKeyPress = [](fw::TObject*, char32_t& key) {
        // Printable BMP characters are upper-cased as typed, so typed codes arrive in capitals and
        // CodeEditChanged does not rewrite them.
        if (key >= 0x20 && key < 0x10000)
            key = QChar(static_cast<char16_t>(key)).toUpper().unicode();
    };
    edit->OnChange = [this](fw::TObject*) { CodeEditChanged(); };
    edit->OnExit = [this](fw::TObject*) { CodeEditExited(); };
    // The list part's own width; a visible code adds codeWidth_ to the pair's width.
    SetWidth(185);
    LayoutCode();
}

Te3CustomCComboBox::~Te3CustomCComboBox()
{
    // The edit may outlive the combo box, so its back pointer and handlers, which capture this,
    // are cleared first.
    if (TComboCodeEdit* edit = codeEdit_.get()) {
        edit->ForgetCombo();
        edit->OnChange = nullptr;
        edit->OnExit = nullptr;
    }
}

Te3_Edit* Te3CustomCComboBox::CodeEdit() const
{
    return codeEdit_.get();
}

void Te3CustomCComboBox::FollowWithCode()
{
    if (TComboCodeEdit* edit = codeEdit_.get())
        edit->Follow();
}

// Each change of enabled or locked state goes to the code edit through Follow, since its own
// SetEnabled ignores values.
void Te3CustomCComboBox::SetEnabled(bool value)
{
    Te3CustomComboBox::SetEnabled(value);
    FollowWithCode();
}

void Te3CustomCComboBox::SetLockedEdit(bool value)
{
    Te3CustomComboBox::SetLockedEdit(value);
    FollowWithCode();
}

void Te3CustomCComboBox::ApplyEnabled()
{
    Te3CustomComboBox::ApplyEnabled();
    FollowWithCode();
}

// The edit is reparented with the combo box so it stays beside the list part in the same parent.
void Te3CustomCComboBox::SetParent(fw::TWinControl* parent)
{
    Te3CustomComboBox::SetParent(parent);
    if (TComboCodeEdit* edit = codeEdit_.get())
        edit->SetParent(parent);
    LayoutCode();
    FollowWithCode();
}

void Te3CustomCComboBox::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    Te3CustomComboBox::SetBounds(left, top, width, height);
    LayoutCode();
}

void Te3CustomCComboBox::SetVisible(bool visible)
{
    Te3CustomComboBox::SetVisible(visible);
    LayoutCode();
}

void Te3CustomCComboBox::ApplyFont()
{
    Te3CustomComboBox::ApplyFont();
    if (TComboCodeEdit* edit = codeEdit_.get())
        edit->GetFont()->Assign(*GetFont());
    LayoutCode();
}

void Te3CustomCComboBox::Ctl3DChanged()
{
    Te3CustomComboBox::Ctl3DChanged();
    if (TComboCodeEdit* edit = codeEdit_.get())
        edit->SetCtl3D(GetCtl3D());
    LayoutCode();
}

// Puts the edit directly left of the list part, one pixel further right without Ctl3D. E.g. list
// left 100 and codeWidth_ 30 with Ctl3D give the edit 70..100. A hidden code also gets height 0.
void Te3CustomCComboBox::LayoutCode()
{
    TComboCodeEdit* edit = codeEdit_.get();
    if (!edit)
        return;
    const int32_t shift = GetCtl3D() ? 0 : 1;
    edit->SetBounds(GetLeft() - codeWidth_ + shift, GetTop(), codeWidth_, visibleCode_ ? GetHeight() : 0);
    edit->SetVisible(GetVisible() && visibleCode_);
}

// The pair's left edge: with a visible code and list left 100, codeWidth_ 30, it is 70.
int32_t Te3CustomCComboBox::GetPairLeft() const
{
    return visibleCode_ ? GetLeft() - codeWidth_ : GetLeft();
}

// Inverse of GetPairLeft: a pair left of 70 puts the list part at 100 when the code is visible.
void Te3CustomCComboBox::SetPairLeft(int32_t value)
{
    SetLeft(visibleCode_ ? value + codeWidth_ : value);
}

int32_t Te3CustomCComboBox::GetPairWidth() const
{
    return visibleCode_ ? GetWidth() + codeWidth_ : GetWidth();
}

// With a visible code, a pair width of 215 and codeWidth_ 30 give the list part 185.
void Te3CustomCComboBox::SetPairWidth(int32_t value)
{
    SetWidth(visibleCode_ ? value - codeWidth_ : value);
}

void Te3CustomCComboBox::SetCodeWidth(int32_t value)
{
    // The pair keeps where the engine put it: the list part moves with the
    // new width of the code in front of it.
    const bool visible = visibleCode_;
    // The pair's place is read with the old code width before it changes.
    const int32_t left = GetPairLeft();
    const int32_t width = GetPairWidth();
    visibleCode_ = false;
    codeWidth_ = value;
    visibleCode_ = visible;
    // E.g. pair left 70, width 215, new width 40: the list part goes to 110 with width 175, and
    // SetBounds lays the code out again.
    SetBounds(visible ? left + codeWidth_ : left, GetTop(), visible ? width - codeWidth_ : width, GetHeight());
}

// Only the flag changes, so the list part stays put and the pair's Left and Width change by
// codeWidth_.
void Te3CustomCComboBox::SetVisibleCode(bool value)
{
    visibleCode_ = value;
    LayoutCode();
}

int32_t Te3CustomCComboBox::GetCodeLength() const
{
    TComboCodeEdit* edit = codeEdit_.get();
    return edit ? edit->GetMaxLength() : 0;
}

void Te3CustomCComboBox::SetCodeLength(int32_t value)
{
    if (TComboCodeEdit* edit = codeEdit_.get())
        edit->SetMaxLength(value);
}

TAlignment Te3CustomCComboBox::GetCodeAlignment() const
{
    TComboCodeEdit* edit = codeEdit_.get();
    return edit ? edit->GetAlignment() : taLeftJustify;
}

void Te3CustomCComboBox::SetCodeAlignment(TAlignment value)
{
    if (TComboCodeEdit* edit = codeEdit_.get())
        edit->SetAlignment(value);
}

// Tab orders only relate controls of one parent, so nothing is done unless both share it. The code
// gets a place one lower than the list's when it was earlier, else the list's own place.
void Te3CustomCComboBox::PlaceCodeTab()
{
    TComboCodeEdit* edit = codeEdit_.get();
    if (!edit || !Parent() || edit->Parent() != Parent())
        return;
    const int32_t listPos = GetTabOrder();
    const int32_t codePos = edit->GetTabOrder();
    edit->SetTabOrder(codePos < listPos ? listPos - 1 : listPos);
}

void Te3CustomCComboBox::SetPairTabOrder(int32_t value)
{
    SetTabOrder(value);
    PlaceCodeTab();
}

void Te3CustomCComboBox::Loaded()
{
    Te3CustomComboBox::Loaded();
    // Tab places and layout are fixed once after loading, when the properties read from the form
    // have taken effect.
    PlaceCodeTab();
    LayoutCode();
}

// The text of the selected item, not the control's text; with no item selected it is whatever
// ItemText gives for -1.
std::string Te3CustomCComboBox::GetText() const
{
    return ItemText(GetItemIndex());
}

void Te3CustomCComboBox::SetText(const std::string& text)
{
    fw::TControl::SetText(text);
    // Qt::MatchFixedString without a case flag matches case-insensitively; an unknown text gives
    // -1 and clears the selection.
    SetItemIndex(Combo()->findText(QString::fromStdString(text), Qt::MatchFixedString));
}

void Te3CustomCComboBox::SetItemIndex(int32_t value)
{
    const int32_t old = GetItemIndex();
    Te3CustomComboBox::SetItemIndex(value);
    const int32_t now = GetItemIndex();
    // The code edit always follows the item; an index with no code gives an empty code.
    SetCode(now >= 0 && static_cast<size_t>(now) < codes_.size() ? codes_[static_cast<size_t>(now)] : std::string());
    // Change fires only when the index really changed.
    if (now != old)
        Change();
}

std::string Te3CustomCComboBox::GetCode() const
{
    TComboCodeEdit* edit = codeEdit_.get();
    return edit ? edit->GetText() : std::string();
}

void Te3CustomCComboBox::SetCode(const std::string& value)
{
    // While the code edit itself is selecting an item, setting the code again would loop back into
    // it.
    if (inHandler_)
        return;
    TComboCodeEdit* edit = codeEdit_.get();
    if (!edit)
        return;
    // E.g. "ab" with codes {"AB","CD"} becomes "AB" at index 0, so pending is cleared. The edit's
    // change then selects item 0 through SelectByCode, whose SetItemIndex comes back here and
    // returns at once.
    const std::string code = QString::fromStdString(value).toUpper().toStdString();
    // A form description or the engine may give the code before the items:
    // it is kept and selected when they come.
    pendingCode_ = IndexOfCode(code) < 0 ? code : std::string();
    if (code == edit->GetText())
        return;
    // The edit's change selects the item of the code.
    edit->SetText(code);
}

// Case-insensitive linear search; the first match wins and no match gives -1.
int32_t Te3CustomCComboBox::IndexOfCode(const std::string& code) const
{
    const QString wanted = QString::fromStdString(code);
    for (size_t i = 0; i < codes_.size(); ++i)
        if (QString::fromStdString(codes_[i]).compare(wanted, Qt::CaseInsensitive) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

void Te3CustomCComboBox::SelectByCode(const std::string& code)
{
    // The flag is restored to its outer value on every exit, so nested calls leave it set.
    const u3::ScopeExit restore {[this, outer = inHandler_] { inHandler_ = outer; }};
    inHandler_ = true;
    // An unknown code selects nothing (-1) but stays in the edit, because SetCode is blocked here.
    SetItemIndex(IndexOfCode(code));
}

void Te3CustomCComboBox::CodeEditChanged()
{
    TComboCodeEdit* edit = codeEdit_.get();
    if (!edit)
        return;
    const std::string text = edit->GetText();
    // Typed keys come as capitals already; a pasted or dropped code does
    // not. The edit shows it in capitals, and that change selects.
    if (const std::string code = UpperCode(text); code != text) {
        // The caret is saved before the text is replaced, so a paste into the middle keeps its
        // place.
        QLineEdit* line = edit->LineEdit();
        const int caret = line ? line->cursorPosition() : 0;
        // This SetText fires OnChange again with capitals, and that nested call selects; the guard
        // is checked again before the line edit is touched.
        edit->SetText(code);
        if (line && codeEdit_)
            line->setCursorPosition(caret);
        return;
    }
    SelectByCode(text);
}

void Te3CustomCComboBox::CodeEditExited()
{
    // The user had the code: one still waiting for its item is dropped.
    pendingCode_.clear();
    // Leaving the edit with a valid item selected changes nothing.
    const int32_t index = GetItemIndex();
    if (index >= 0 && index < Count())
        return;
    if (TComboCodeEdit* edit = codeEdit_.get()) {
        const bool outer = inHandler_;
        // Clearing the edit under the flag blocks SetCode; its change still runs SelectByCode("")
        // and clears the selection. Change is then raised each time the edit is left without a
        // valid item.
        inHandler_ = true;
        edit->SetText(std::string());
        inHandler_ = outer;
    }
    Change();
}

// A choice in the list drops any pending code and shows the chosen item's code before the base
// class handles the selection.
void Te3CustomCComboBox::UserSelected(int32_t index)
{
    pendingCode_.clear();
    SetCode(index >= 0 && static_cast<size_t>(index) < codes_.size() ? codes_[static_cast<size_t>(index)]
                                                                     : std::string());
    Te3CustomComboBox::UserSelected(index);
}

bool Te3CustomCComboBox::DeletePressed()
{
    // Clears both the selection and, through SetItemIndex, the code.
    SetItemIndex(-1);
    return true;
}

// One "code=text" line per item, joined by CRLF; an item with no code gives "=text".
std::string Te3CustomCComboBox::GetItemsText() const
{
    std::string text;
    const int32_t count = Count();
    for (int32_t i = 0; i < count; ++i) {
        if (i)
            text += "\r\n";
        if (static_cast<size_t>(i) < codes_.size())
            text += codes_[static_cast<size_t>(i)];
        text += '=';
        text += ItemText(i);
    }
    return text;
}

void Te3CustomCComboBox::SetItemsText(const std::string& value)
{
    std::string text;
    text.reserve(value.size());
    // Turns each "<|>" into "=", so "A<|>Apple" reads as "A=Apple".
    for (size_t i = 0; i < value.size();) {
        const size_t mark = value.find("<|>", i);
        const size_t end = mark == std::string::npos ? value.size() : mark;
        text.append(value, i, end - i);
        if (mark == std::string::npos)
            break;
        text += '=';
        i = mark + 3;
    }
    // The texts stay views into the joined text until they become the list.
    std::vector<std::string_view> items;
    std::vector<std::string> codes;
    const std::vector<std::string_view> lines = SplitLineViews(text);
    items.reserve(lines.size());
    codes.reserve(lines.size());
    for (std::string_view line : lines) {
        // Only the first "=" splits, so the item text may itself contain "=".
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            // A line without "=" has neither name nor value.
            codes.emplace_back();
            items.emplace_back();
            continue;
        }
        codes.push_back(UpperCode(line.substr(0, eq)));
        items.push_back(line.substr(eq + 1));
    }
    // Sorted before the list is filled, so that the window is filled once.
    std::swap(codes, codes_);
    SortPairs(items);
    // The same list given again (a form description applies its lists a
    // second time at the end) keeps the choice made meanwhile.
    const std::vector<std::string> shown = Items();
    // An empty new list never returns here.
    if (!items.empty() && codes_ == codes && shown.size() == items.size() &&
        std::equal(items.begin(), items.end(), shown.begin()))
        return;
    QStringList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (std::string_view item : items)
        list.append(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
    // ClearAll runs with the old codes, which match the items being removed, and clears them; the
    // new codes are then put back for LoadItems.
    std::vector<std::string> fresh = std::move(codes_);
    codes_ = std::move(codes);
    ClearAll();
    codes_ = std::move(fresh);
    LoadItems(std::move(list));
    // A code given before its item existed is selected once the list has it.
    if (!pendingCode_.empty() && IndexOfCode(pendingCode_) >= 0)
        SetCode(pendingCode_);
}

void Te3CustomCComboBox::ClearAll()
{
    Te3CustomComboBox::ClearAll();
    codes_.clear();
    if (TComboCodeEdit* edit = codeEdit_.get()) {
        const bool outer = inHandler_;
        // The edit's change under the flag runs SelectByCode("") without writing a code back.
        inHandler_ = true;
        edit->SetText(std::string());
        inHandler_ = outer;
    }
}

void Te3CustomCComboBox::SetSortedType(TSortedType value)
{
    // Setting the current type again does not reorder.
    if (value == sortedType_)
        return;
    sortedType_ = value;
    Sort();
}

template <class Text>
bool Te3CustomCComboBox::SortPairs(std::vector<Text>& items)
{
    // Nothing is sorted unless sorting is on and codes and items have the same non-zero count;
    // false leaves both untouched.
    if (sortedType_ == stNone || items.empty() || codes_.empty() || items.size() != codes_.size())
        return false;
    const std::vector<size_t> order = sortedType_ == stCode
        ? CollatedOrder(codes_)
        : CollatedOrder(std::vector<std::string_view>(items.begin(), items.end()));
    std::vector<Text> sortedItems;
    std::vector<std::string> sortedCodes;
    sortedItems.reserve(order.size());
    sortedCodes.reserve(order.size());
    // Applies one permutation to both, so each code stays with its item: codes {"B","A"} and items
    // {"Bee","Ant"} sorted by code give {"A","B"} and {"Ant","Bee"}.
    for (size_t i : order) {
        sortedItems.push_back(std::move(items[i]));
        sortedCodes.push_back(std::move(codes_[i]));
    }
    codes_ = std::move(sortedCodes);
    items = std::move(sortedItems);
    return true;
}

void Te3CustomCComboBox::Sort()
{
    std::vector<std::string> items = Items();
    if (!SortPairs(items))
        return;
    LoadItems(items);
    // After reloading, the item is found again by its code, so the selection follows the code
    // rather than the old index.
    SelectByCode(GetCode());
}

void Te3CustomCComboBox::SetFrench(bool value)
{
    french_ = value;
    // With French off, the current text is only set again, which selects its item by text.
    std::string text = GetText();
    if (value)
        text = FoldFrenchAccents(text);
    SetText(text);
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3CComboBox::StaticClass()
{
    using C = Te3CComboBox;
    namespace sp = fw::std_props;
    // Left, Width and TabOrder publish the pair values, and Items is read-only through a null
    // setter.
    static const fw::TClassInfo info {
        "Te3CComboBox",
        &Te3CustomCComboBox::StaticClass(),
        fw::TRows<Te3CComboBox> {
            fw::prop::Boolean("AutoHint", &C::GetAutoHint, &C::SetAutoHint),
            fw::prop::String("Code", &C::GetCode, &C::SetCode),
            fw::prop::Enum("CodeAlignment", AlignmentType, &C::GetCodeAlignment, &C::SetCodeAlignment),
            fw::prop::Integer("CodeWidth", &C::GetCodeWidth, &C::SetCodeWidth),
            fw::prop::Integer("CodeLength", &C::GetCodeLength, &C::SetCodeLength),
            fw::prop::Boolean("French", &C::GetFrench, &C::SetFrench),
            fw::prop::Integer("Left", &C::GetPairLeft, &C::SetPairLeft),
            fw::prop::Integer<C>("Top", &C::GetTop, &C::SetTop),
            fw::prop::Integer("Width", &C::GetPairWidth, &C::SetPairWidth),
            fw::prop::Integer<C>("Height", &C::GetHeight, &C::SetHeight),
            fw::prop::Object("Items", fw::TStrings::StaticClass(), &C::GetItemStrings, nullptr),
            sp::TabStop(),
            fw::prop::Integer<C>("TabOrder", &C::GetTabOrder, &C::SetPairTabOrder),
            sp::Text(),
            sp::Visible(),
            fw::prop::Boolean("VisibleCode", &C::GetVisibleCode, &C::SetVisibleCode),
            sp::Enabled(),
            fw::prop::Enum("Sorted", SortedTypeType, &C::GetSortedType, &C::SetSortedType),
            sp::Font(),
            fw::prop::Boolean("MnShow", &C::GetMnShow, &C::SetMnShow),
            fw::prop::Integer("MnWidth", &C::GetMnWidth, &C::SetMnWidth),
            fw::prop::Integer("MnHeight", &C::GetMnHeight, &C::SetMnHeight),
            fw::prop::Integer("MnColor", &C::GetMnColor, &C::SetMnColor),
            fw::prop::Integer("DisabledColor", &C::GetDisabledColor, &C::SetDisabledColor),
        },
        fw::MakeFactory<Te3CComboBox>(),
    };
    return info;
}

const fw::TClassInfo& Te3_CComboBox::StaticClass()
{
    using C = Te3_CComboBox;
    namespace sp = fw::std_props;
    // Adds the "code=text" or "code<|>text" list under _Items, read and written by GetItemsText
    // and SetItemsText.
    static const fw::TClassInfo info {
        "Te3_CComboBox",
        &Te3CComboBox::StaticClass(),
        fw::TRows<Te3_CComboBox> {
            sp::Align(),
            sp::Ctl3D(),
            fw::prop::Boolean("DroppedDown", &C::GetDroppedDown, &C::SetDroppedDown),
            sp::HelpContext(),
            sp::ImeMode(),
            sp::Parent(),
            sp::ParentBiDiMode(),
            sp::ParentColor(),
            sp::ParentCtl3D(),
            sp::ParentShowHint(),
            sp::ParentFont(),
            sp::PopupMenu(),
            sp::Color(),
            sp::ShowHint(),
            SetFocusAction(&C::SetFocus),
            fw::prop::String("_Items", &C::GetItemsText, &C::SetItemsText),
            fw::prop::StringAction("_SetDroppedWidth", &C::SetDroppedWidth),
            fw::prop::Boolean<C>("LockedEdit", &C::GetLockedEdit, &C::SetLockedEdit),
            fw::prop::String("ItemsString", &C::GetItemsString, &C::SetItemsString),
            sp::KeyEvents(),
            fw::prop::Event("OnChange", fw::NotifyEventType, &C::OnChange),
            sp::MouseEvents(),
            sp::FocusEvents(),
        },
        fw::MakeFactory<Te3_CComboBox>(),
    };
    return info;
}

} // namespace e3
