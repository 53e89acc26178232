/*
 * Builds the modal dialog in which a translator fills in a word that some languages lack, and
 * stores what was typed. The form gets one labelled edit per language inside a scroll box. Each
 * edit is named with its row's index so that EditEntered can recover which edit is current.
 * EditChanged writes accepted text straight into the caller's TLanguageWord and enables OK, and
 * each TDebugButton sets the modal result of the form that owns it. ShowDebugDialog runs the form,
 * adds the row to the dictionary on OK and looks the new item up again, then appends the row to
 * the trace.
 */
#include "e3/translation/DebugWordDialog.h"

#include "e3/translation/ComponentTranslation.h"
#include "e3/edits/Edit.h"
#include "e3/display/Label.h"
#include "e3/translation/MultiLanguage.h"
#include "e3/containers/Panel.h"
#include "e3/containers/ScrollBox.h"
#include "framework/ApplicationException.h"
#include "framework/StandardProps.h"

#include <QPushButton>

namespace e3 {

namespace {

constexpr int32_t ButtonWidth = 75;
constexpr int32_t ButtonHeight = 25;
constexpr int32_t RowHeight = 40;

// The number that ends a component's name ("edt12" is 12); -1 when none.
int TrailingNumber(const std::string& name)
{
    // Walks back over the trailing digits: for "edt12" start stops at 3 and "12" gives 12, while
    // "edt" gives -1. More than nine digits also gives -1, which keeps stoi within int range.
    size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9')
        --start;
    if (start == name.size() || name.size() - start > 9)
        return -1;
    return std::stoi(name.substr(start));
}

} // namespace

// ---- TDebugButton ------------------------------------------------------------------------------

const fw::TClassInfo& TDebugButton::StaticClass()
{
    static const fw::TClassInfo info {"TDebugButton", &fw::TWinControl::StaticClass(),
                                      fw::TRows<TDebugButton> {fw::std_props::Caption()}};
    return info;
}

TDebugButton::TDebugButton(fw::TComponent* owner, fw::TModalResult result) : fw::TWinControl(owner), result_(result)
{
    auto* button = new QPushButton();
    SetWidget(button);
    // The click is passed to RunFromEventLoop instead of calling DoClick inside the Qt signal.
    QObject::connect(button, &QPushButton::clicked, button, [this] { fw::RunFromEventLoop([this] { DoClick(); }); });
    SetBounds(0, 0, ButtonWidth, ButtonHeight);
}

void TDebugButton::SetText(const std::string& text)
{
    fw::TWinControl::SetText(text);
    if (auto* button = qobject_cast<QPushButton*>(Widget()))
        button->setText(QString::fromStdString(text));
}

void TDebugButton::DoClick()
{
    fw::TWinControl::DoClick();
    // Walks up the owner chain, not the parent chain, to the nearest form and gives it this
    // button's result. A button with no form among its owners only runs the base click.
    for (fw::TComponent* c = Owner(); c; c = c->Owner())
        if (auto* form = dynamic_cast<fw::TCustomForm*>(c)) {
            form->SetModalResult(result_);
            return;
        }
}

// ---- TfrmDebugWordML ---------------------------------------------------------------------------

const fw::TClassInfo& TfrmDebugWordML::StaticClass()
{
    static const fw::TClassInfo info {"TfrmDebugWordML", &fw::TCustomForm::StaticClass(), {}};
    return info;
}

TfrmDebugWordML::TfrmDebugWordML(fw::TComponent* owner, const TLanguageList& languages, TLanguageWord& row)
    : fw::TCustomForm(owner)
    , row_(row)
{
    SetName("frmDebugWordML");
    SetStaysOverWorkingForm(true);
    SetBorderStyle(fw::bsDialog);
    scrDebug = new Te3ScrollBox(this);
    scrDebug->SetName("scrDebug");
    scrDebug->SetParent(this);
    // Each entry ties a member pointer to a name and a modal result, so the loop can create the
    // three buttons and fill the members; the captions follow the same order.
    const std::pair<TDebugButton**, std::pair<const char*, fw::TModalResult>> buttons[] = {
        {&bbnOk, {"bbnOk", fw::mrOk}},
        {&bbnCancel, {"bbnCancel", fw::mrCancel}},
        {&bbnIgnoreAll, {"bbnIgnoreAll", fw::mrAll}}};
    const char* captions[] = {"OK", "Cancel", "Ignore all"};
    for (size_t i = 0; i < 3; ++i) {
        TDebugButton* button = new TDebugButton(this, buttons[i].second.second);
        button->SetName(buttons[i].second.first);
        button->SetText(captions[i]);
        button->SetParent(this);
        *buttons[i].first = button;
    }
    // OK stays disabled until EditChanged accepts a new, non-empty word.
    bbnOk->SetEnabled(false);

    SetClientWidth(610);
    const int count = languages.Count();
    // Up to seven languages every row fits: three languages give 40*3 + 25 + 8 = 153. Above seven
    // the height is fixed at 353 and the scroll box scrolls.
    SetClientHeight(count > 7 ? ButtonHeight + 328 : RowHeight * count + ButtonHeight + 8);
    // Arranged before the rows are built so the scroll box already has its size; each row is as
    // wide as the client width less 4, so 606.
    ArrangeControls();

    for (int i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        auto* panel = new Te3Panel(this);
        panel->SetName("pnl" + number);
        panel->SetBevelOuter(bvNone);
        panel->SetBevelInner(bvNone);
        panel->SetText("");
        panel->SetParent(scrDebug);
        panel->SetTabOrder(i);
        panel->SetBounds(2, RowHeight * i, ClientWidth() - 4, RowHeight);
        panel->SetColor(fw::clBtnFace);
        auto* label = new Te3Label(this);
        label->SetName("lbl" + number);
        label->SetParent(panel);
        label->SetText(languages[i]->Caption);
        label->SetBounds(4, 4, label->GetWidth(), 13);
        auto* edit = new Te3Edit(this);
        edit->SetName("edt" + number);
        edit->SetParent(panel);
        edit->SetBounds(2, label->GetTop() + label->GetHeight() + 2, panel->GetWidth() - 4, edit->GetHeight());
        // A row with fewer words than languages leaves the extra edits empty. The handlers are
        // attached after the text is set, so filling an edit does not reach EditChanged.
        edit->SetText(i < row_.Count() ? row_.Words[static_cast<size_t>(i)] : std::string());
        edit->OnEnter = [this](fw::TObject* sender) { EditEntered(sender); };
        edit->OnChange = [this](fw::TObject* sender) { EditChanged(sender); };
        edits_.push_back(edit);
    }
    OnResize = [this](fw::TObject*) { ArrangeControls(); };
}

void TfrmDebugWordML::ArrangeControls()
{
    const int32_t width = ClientWidth();
    const int32_t height = ClientHeight();
    // Buttons sit 4 pixels above the bottom and are centred as a group of 3*75 + 2*4 = 233 pixels;
    // at width 610 the first starts at 188.
    const int32_t top = height - 4 - ButtonHeight;
    int32_t left = (width - (3 * ButtonWidth + 2 * 4)) / 2;
    for (TDebugButton* button : {bbnOk, bbnCancel, bbnIgnoreAll}) {
        button->SetBounds(left, top, ButtonWidth, ButtonHeight);
        left += ButtonWidth + 4;
    }
    // The scroll box fills the room above the buttons, clamped at zero for a very short form.
    scrDebug->SetBounds(0, 0, width, std::max(0, top - 4));
}

void TfrmDebugWordML::EditEntered(fw::TObject* sender)
{
    if (auto* edit = dynamic_cast<Te3Edit*>(sender)) {
        // A name without a trailing number leaves current_ as it was.
        const int number = TrailingNumber(edit->GetName());
        if (number >= 0)
            current_ = number;
    }
}

void TfrmDebugWordML::EditChanged(fw::TObject* sender)
{
    // Changes from any edit other than the one last entered are ignored, as is any change while
    // current_ is outside the edits.
    if (current_ < 0 || static_cast<size_t>(current_) >= edits_.size() ||
        sender != edits_[static_cast<size_t>(current_)])
        return;
    const std::string text = edits_[static_cast<size_t>(current_)]->GetText();
    // at() throws if the row holds fewer words than there are edits.
    std::string& entry = row_.Words.at(static_cast<size_t>(current_));
    // Only non-empty text that differs from the stored word is kept. Clearing the edit disables OK
    // but leaves the last accepted word in the row.
    if (!text.empty() && text != entry) {
        entry = text;
        bbnOk->SetEnabled(true);
    } else {
        bbnOk->SetEnabled(false);
    }
}

// ---- TMultiLanguage::ShowDebugDialog -----------------------------------------------------------

TLanguageItem* TMultiLanguage::ShowDebugDialog(const fw::TComponent* parent, const fw::TComponent* component,
                                               const TLanguageList& languages, int lineNumber,
                                               const std::string& propName, TLanguageWord& row)
{
    TLanguageItem* result = nullptr;
    fw::TModalResult modalResult = fw::mrNone;
    {
        TfrmDebugWordML dialog(nullptr, languages, row);
        dialog.SetCaption("Debug:" + (component ? component->ClassName() : std::string("Nil")) + "(" +
                          (component ? component->GetName() : std::string("Nil")) + ")" + "." + propName);
        modalResult = dialog.ShowModal();
    }
    if (modalResult == fw::mrOk) {
        if (TItemSession* dictionary = LangSession().Find(FileName)) {
            dictionary->AddItem(row);
            // The new item is found again through its main-language word, taken from the row.
            std::string mainWord;
            for (int i = 0; i < languages.Count() && i < row.Count(); ++i)
                if (languages[i]->Name == main_.Name)
                    mainWord = row.Words[static_cast<size_t>(i)];
            result = FindItem(parent, component, lineNumber, propName, mainWord, FileName);
        }
    }
    // Written whatever the result, so cancelled and ignored rows also reach the trace.
    AppendDebugRow(languages, row, parent, component, propName, lineNumber);
    // Ignore all switches DebugDialog off and sets the shared ignored flag, so lookups after it do
    // not open the dialog while DebugDialog stays false.
    if (modalResult == fw::mrAll) {
        DebugDialog = false;
        DebugDialogIgnored() = true;
    }
    return result;
}

} // namespace e3
