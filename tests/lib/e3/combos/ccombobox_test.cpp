/*
 * Tests the code-and-text combo box: how its items parse, sort and read back, how the code, text
 * and index selections follow one another, and how its code edit is placed, ordered and enabled
 * beside the list part. Properties are mostly written and read by name, the way the engine reaches
 * them, while the tests check results through the box's own getters. A fixture shows a real window
 * so that typing, pasting and focus changes reach the code edit. A final test checks that
 * CollatedOrder agrees with QCollator across several locales and keeps equal texts in their
 * places.
 */
#include "../TestContainer.h"
#include "e3/combos/CComboBox.h"
#include "e3/common/Contract.h"

#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <random>

namespace {

using e3test::OrdinalByName;
using e3test::TextByName;
using e3test::WriteByName;

TEST(CComboBoxTest, ItemsAreCodeAndTextPairsSortedByCodeOrText)
{
    e3::Te3_CComboBox box(nullptr);
    WriteByName(box, "Sorted", int64_t {e3::stCode});
    // Lowercase codes become capitals, and with stCode the items sort by code, so "b" before "a"
    // comes out as A, B.
    WriteByName(box, "_Items", std::string("b<|>Beta\r\na<|>Alpha"));
    EXPECT_EQ(box.Items(), (std::vector<std::string> {"Alpha", "Beta"}));
    EXPECT_EQ(box.Codes(), (std::vector<std::string> {"A", "B"}));
    // Reading _Items back gives the "=" form with capital codes, joined by CRLF, whatever
    // separator was written.
    EXPECT_EQ(TextByName(box, "_Items"), "A=Alpha\r\nB=Beta");

    // By text, letter case and accents aside: the collation puts É among the Es.
    WriteByName(box, "Sorted", int64_t {e3::stText});
    // The "noequals" line gives an item with an empty code and empty text, which sorts first, as
    // the expected lists show.
    WriteByName(box, "_Items",
                std::string("z=zeta\r\ne=Eclair\r\nx=\xC3\x89t\xC3\xA9\r\nb=banana\r\nf=Fig\r\nnoequals"));
    EXPECT_EQ(box.Items(), (std::vector<std::string> {"", "banana", "Eclair", "\xC3\x89t\xC3\xA9", "Fig", "zeta"}));
    EXPECT_EQ(box.Codes(), (std::vector<std::string> {"", "B", "E", "X", "F", "Z"}));

    // Switching back to no order leaves the order as it is.
    WriteByName(box, "Sorted", int64_t {e3::stNone});
    // Z stayed last, so writing stNone did not reorder the items that stText had sorted.
    EXPECT_EQ(box.Codes().back(), "Z");
}

TEST(CComboBoxTest, SortingKeepsTheSelectedCode)
{
    e3::Te3_CComboBox box(nullptr);
    WriteByName(box, "_Items", std::string("c=Cherry\r\na=Apple\r\nb=Banana"));
    WriteByName(box, "Code", std::string("a"));
    EXPECT_EQ(box.GetText(), "Apple");
    WriteByName(box, "Sorted", int64_t {e3::stText});
    // Apple moves from index 1 to index 0, and the selection follows the code rather than the old
    // index.
    EXPECT_EQ(box.GetItemIndex(), 0);
    EXPECT_EQ(box.GetCode(), "A");
    EXPECT_EQ(box.GetText(), "Apple");
}

TEST(CComboBoxTest, SelectionCodeAndTextFollowEachOther)
{
    e3::Te3_CComboBox box(nullptr);
    WriteByName(box, "_Items", std::string("a<|>Alpha\r\nb<|>Beta"));
    int changes = 0;
    box.OnChange = [&](fw::TObject*) { ++changes; };

    // Each step writes one property by name, then checks the index, the code and the running
    // OnChange count; the counts are cumulative across steps.
    const struct {
        const char* property;
        const char* value;
        int index;
        const char* code;
        int changes;
    } steps[] = {
        {"Text", "beta", 1, "B", 1},  // text without regard to case
        {"Text", "beta", 1, "B", 1},  // the same again changes nothing
        {"Code", "a", 0, "A", 2},     // a code selects its text
        {"Text", "Gamma", -1, "", 3}, // no such text: no selection, no code
        {"Code", "zz", -1, "ZZ", 3},  // no such code: nothing selected
        {"Code", "b", 1, "B", 4},
    };
    for (const auto& s : steps) {
        WriteByName(box, s.property, std::string(s.value));
        EXPECT_EQ(box.GetItemIndex(), s.index) << s.property << "=" << s.value;
        EXPECT_EQ(box.GetCode(), s.code) << s.property << "=" << s.value;
        EXPECT_EQ(changes, s.changes) << s.property << "=" << s.value;
    }
    // Text reads back in the item's own spelling, "Beta", not in the spelling that was written.
    EXPECT_EQ(TextByName(box, "Text"), "Beta");

    box.SetItemIndex(0);
    EXPECT_EQ(box.GetCode(), "A");
    // An index past the end selects nothing and leaves both code and text empty.
    box.SetItemIndex(7);
    EXPECT_EQ(box.GetCode(), "");
    EXPECT_EQ(box.GetText(), "");
}

TEST(CComboBoxTest, FrenchFoldsTheShownTextAndSelectsItsPlainForm)
{
    e3::Te3_CComboBox box(nullptr);
    WriteByName(box, "_Items", std::string("1=\xC3\xA9l\xC3\xA8ve\r\n2=eleve\r\n3=Garcon"));
    // Code 1 is selected before French is switched on, so the fold has to act on a selection that
    // already exists.
    WriteByName(box, "Code", std::string("1"));
    WriteByName(box, "French", int64_t {1});
    // With French on, the text of code 1 folds to the same plain form as item 2, so the selection
    // moves to code 2.
    EXPECT_EQ(box.GetCode(), "2");
    // Each two-byte sequence in the input becomes one plain letter, except the last one, which
    // comes through unchanged.
    EXPECT_EQ(e3::FoldFrenchAccents("\xC3\xA2\xC3\xA6\xC3\xA7\xC3\xA8\xC3\xA9\xC3\xAE\xC3\xB4\xC3\xBB\xC3\x89"),
              "aaceeiou\xC3\x89");
}

TEST(CComboBoxTest, PairGeometryTabOrderAndCodeEdit)
{
    e3test::TestContainer panel(nullptr);
    e3::Te3_CComboBox box(nullptr);
    box.SetParent(&panel);
    // The code edit is made by SetParent and sits on the same panel as the list part.
    e3::Te3_Edit* code = box.CodeEdit();
    ASSERT_TRUE(code);
    EXPECT_EQ(code->Parent(), &panel);
    EXPECT_EQ(code->GetMaxLength(), 2);
    // A panel around the pair leaves the code edit to the combo box.
    EXPECT_NE(dynamic_cast<e3::IPartOfOwner*>(code), nullptr);
    // The default Width read by name covers the whole pair: a list part of 185 plus a code edit of
    // 50.
    EXPECT_EQ(OrdinalByName(box, "Width"), 185 + 50);

    WriteByName(box, "Left", int64_t {100});
    WriteByName(box, "Width", int64_t {235});
    // Left 100 and Width 235 describe the pair. The code edit takes 100 to 150, and the list part
    // starts at 150 with 235 − 50 = 185.
    EXPECT_EQ(box.GetLeft(), 150);
    EXPECT_EQ(box.GetWidth(), 185);
    EXPECT_EQ(code->GetLeft(), 100);
    EXPECT_EQ(code->GetWidth(), 50);
    EXPECT_EQ(code->GetHeight(), box.GetHeight());

    WriteByName(box, "CodeWidth", int64_t {30});
    // Narrowing the code edit to 30 keeps the pair's Left and Width as written, and the list part
    // moves to 100 + 30 = 130.
    EXPECT_EQ(OrdinalByName(box, "Left"), 100);
    EXPECT_EQ(OrdinalByName(box, "Width"), 235);
    EXPECT_EQ(box.GetLeft(), 130);

    WriteByName(box, "VisibleCode", int64_t {0});
    EXPECT_FALSE(code->GetVisible());
    EXPECT_EQ(code->GetHeight(), 0);
    // With the code edit hidden and its height set to 0, the pair's Left read by name becomes the
    // list part's own left, 130.
    EXPECT_EQ(OrdinalByName(box, "Left"), 130);

    e3::Te3_Edit other(nullptr);
    other.SetParent(&panel);
    WriteByName(box, "TabOrder", int64_t {2});
    const auto& tabs = panel.TabList();
    const auto listAt = std::find(tabs.begin(), tabs.end(), &box) - tabs.begin();
    const auto codeAt = std::find(tabs.begin(), tabs.end(), code) - tabs.begin();
    // In the panel's tab list, the code edit comes right before the list part.
    EXPECT_EQ(codeAt + 1, listAt);
}

// The engine reaches the pair only through the names its engine class lists:
// each one answers in any case and keeps what was written; the design class
// has none of them.
TEST(CComboBoxTest, EngineClassAnswersToEachOfItsNames)
{
    const fw::TClassInfo& engine = e3::Te3_CComboBox::StaticClass();
    const fw::TClassInfo& design = e3::Te3CComboBox::StaticClass();
    for (const char* name :
         {"Align",          "CTL3D",       "DroppedDown", "helpcontext",      "ImeMode",     "Parent",
          "ParentBiDiMode", "ParentColor", "ParentCtl3D", "ParentShowHint",   "ParentFont",  "PopupMenu",
          "ShowHint",       "_SetFocus",   "_Items",      "_SetDroppedWidth", "LockedEdit",  "ItemsString",
          "OnKeyDown",      "OnKeyUp",     "OnKeyPress",  "OnChange",         "OnMouseDown", "OnMouseMove",
          "OnMouseUp",      "OnEnter",     "OnExit"}) {
        EXPECT_NE(engine.FindProperty(name), nullptr) << name;
        // Each name is looked up on both classes; only the engine class may answer.
        EXPECT_EQ(design.FindProperty(name), nullptr) << name;
    }
    for (const char* name : {"Tag", "Hint", "Color"})
        EXPECT_NE(engine.FindProperty(name), nullptr) << name;

    e3::Te3_CComboBox box(nullptr);
    // The list spells it "helpcontext", and this write uses "HelpContext", so the lookup ignores
    // letter case.
    WriteByName(box, "HelpContext", int64_t {417});
    EXPECT_EQ(OrdinalByName(box, "HelpContext"), 417);
}

// The code edit follows its list part whatever a container passes to it.
TEST(CComboBoxTest, CodeEditFollowsTheListPart)
{
    // Each case runs its actions in order on a fresh root, panel and box, then checks the final
    // enabled state on both parts.
    const struct {
        const char* name;
        std::vector<std::function<void(e3test::TestContainer&, e3::Te3_CComboBox&)>> actions;
        bool enabled;
    } cases[] = {
        {"locked, container disabled and enabled",
         {[](auto&, auto& b) { b.SetLockedEdit(true); }, [](auto& p, auto&) { p.SetEnabled(false); },
          [](auto& p, auto&) { p.SetEnabled(true); }},
         false},
        {"disabled, locked and unlocked",
         {[](auto&, auto& b) { b.SetEnabled(false); }, [](auto&, auto& b) { b.SetLockedEdit(true); },
          [](auto&, auto& b) { b.SetLockedEdit(false); }},
         false},
        {"container locked and unlocked while the box is disabled",
         {[](auto&, auto& b) { b.SetEnabled(false); }, [](auto& p, auto&) { p.SetLockedEdit(true); },
          [](auto& p, auto&) { p.SetLockedEdit(false); }},
         false},
        {"container locked", {[](auto& p, auto&) { p.SetLockedEdit(true); }}, false},
        {"container locked and unlocked",
         {[](auto& p, auto&) { p.SetLockedEdit(true); }, [](auto& p, auto&) { p.SetLockedEdit(false); }},
         true},
        {"container disabled and enabled",
         {[](auto& p, auto&) { p.SetEnabled(false); }, [](auto& p, auto&) { p.SetEnabled(true); }},
         true},
    };
    for (const auto& c : cases) {
        e3test::TestContainer root(nullptr);
        e3test::TestContainer panel(nullptr);
        panel.SetParent(&root);
        e3::Te3_CComboBox box(nullptr);
        box.SetParent(&panel);
        for (const auto& action : c.actions)
            action(panel, box);
        e3::Te3_Edit* code = box.CodeEdit();
        EXPECT_EQ(box.GetEnabled(), c.enabled) << c.name;
        EXPECT_EQ(code->GetEnabled(), c.enabled) << c.name;
        // Locking never makes the code edit read-only; it only disables it, and its colour
        // switches to the disabled colour.
        EXPECT_FALSE(code->GetReadOnly()) << c.name;
        EXPECT_EQ(code->GetColor(), c.enabled ? code->NormalColor() : code->GetDisabledColor()) << c.name;
    }
}

// Typing and leaving the code edit, as the user does it.
class CComboBoxInputTest : public ::testing::Test {
protected:
    // The window is shown and activated, waiting up to 30 seconds, because key events and focus
    // changes need a live active window.
    CComboBoxInputTest()
    {
        panel.Widget()->resize(400, 100);
        box.SetParent(&panel);
        box.SetPairLeft(10);
        // This line edit has no part in the box; Leave moves the focus onto it so that the code
        // edit gets its focus-out.
        other = new QLineEdit(panel.Widget());
        other->move(10, 50);
        WriteByName(box, "_Items", std::string("a<|>Alpha\r\nb<|>Beta"));
        box.OnChange = [this](fw::TObject*) { ++changes; };
        panel.Widget()->show();
        QApplication::setActiveWindow(panel.Widget());
        EXPECT_TRUE(QTest::qWaitForWindowActive(panel.Widget(), 30000));
    }

    QLineEdit* CodeLine() { return box.CodeEdit()->LineEdit(); }
    void Leave()
    {
        other->setFocus(Qt::TabFocusReason);
        // Delivers the focus events at once, so the checks after Leave see what leaving did.
        QCoreApplication::processEvents();
    }

    e3test::TestContainer panel {nullptr};
    e3::Te3_CComboBox box {nullptr};
    QLineEdit* other = nullptr;
    int changes = 0;
};

TEST_F(CComboBoxInputTest, TypedCodeSelectsItsTextWithoutRegardToCase)
{
    CodeLine()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    // A lowercase key press becomes a capital B and selects Beta at once, raising OnChange once.
    QTest::keyClick(CodeLine(), Qt::Key_B);
    EXPECT_EQ(CodeLine()->text(), "B");
    EXPECT_EQ(box.GetText(), "Beta");
    EXPECT_EQ(changes, 1);
    Leave();
    EXPECT_EQ(box.GetCode(), "B");
    // Leaving with a known code raises no second OnChange.
    EXPECT_EQ(changes, 1);
}

// The code edit holds capitals only, however its text got there: a code
// pasted in small letters is read back, and selects, in capitals.
TEST_F(CComboBoxInputTest, PastedCodeTurnsToCapitals)
{
    CodeLine()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QApplication::clipboard()->setText("b");
    // The paste goes through the shortcut, so the capitals come from the edit itself, not from the
    // key handling.
    QTest::keyClick(CodeLine(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(CodeLine()->text(), "B");
    EXPECT_EQ(box.GetCode(), "B");
    EXPECT_EQ(TextByName(box, "Code"), "B");
    EXPECT_EQ(box.GetText(), "Beta");
    EXPECT_EQ(changes, 1);
    Leave();
    EXPECT_EQ(box.GetCode(), "B");
    EXPECT_EQ(changes, 1);
}

TEST_F(CComboBoxInputTest, UnknownCodeIsClearedOnLeavingWithOnChange)
{
    CodeLine()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClicks(CodeLine(), "q");
    EXPECT_EQ(box.GetItemIndex(), -1);
    // An unknown code clears the selection right away, but OnChange waits until the edit is left.
    EXPECT_EQ(changes, 0);
    Leave();
    EXPECT_EQ(box.GetCode(), "");
    EXPECT_EQ(changes, 1);
}

TEST_F(CComboBoxInputTest, DeleteInTheListClearsTheSelection)
{
    WriteByName(box, "Code", std::string("a"));
    // Writing Code raised OnChange, so the counter is reset before the key press is counted.
    changes = 0;
    box.Combo()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClick(box.Combo(), Qt::Key_Delete);
    EXPECT_EQ(box.GetItemIndex(), -1);
    EXPECT_EQ(box.GetCode(), "");
    EXPECT_EQ(changes, 1);
}

TEST_F(CComboBoxInputTest, ChoosingATextPutsItsCodeFirst)
{
    std::string codeSeen;
    box.OnChange = [&](fw::TObject*) {
        ++changes;
        // The code is captured inside the handler to show it is already set when OnChange fires.
        codeSeen = box.GetCode();
    };
    box.Combo()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClick(box.Combo(), Qt::Key_Down);
    EXPECT_EQ(box.GetText(), "Alpha");
    EXPECT_EQ(codeSeen, "A");
    EXPECT_GE(changes, 1);
}

} // namespace

namespace {

// The order agrees with QCollator's, equal texts keep their places, in
// languages whose rules touch Latin-1 letters (contractions, expansions,
// letters after z) and with texts beyond Latin-1.
TEST(CollatedOrderTest, AgreesWithTheCollatorInEveryLanguage)
{
    const char* const pieces[] = {
        "a",        "A",        "b",        "c",        "C",        "h",        "ch",       "CH",       "aa",
        "\xC3\xA5", "\xC3\x85", "\xC3\xA4", "\xC3\x84", "\xC3\xB6", "\xC3\xA6", "\xC3\x9F", "ss",       "e",
        "\xC3\xA9", "\xC3\x89", "\xC3\xA8", "n",        "\xC3\xB1", "o",        "oe",       "y",        "z",
        " ",        "-",        ".",        "1",        "9",        "\t",       "\x01",     "\xC2\xA0", "\xC2\xAD"};
    // A fixed seed makes the same 3000 texts on every run, so a failure can be repeated.
    std::mt19937 random(11);
    std::vector<std::string> latin;
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        // Each text has 1 to 5 pieces, which mixes case, accents, contractions, spaces and control
        // characters.
        for (int n = 1 + int(random() % 5); n > 0; --n)
            text += pieces[random() % std::size(pieces)];
        latin.push_back(text);
    }
    std::vector<std::string> mixed = latin;
    mixed.push_back("\xC4\x8D"
                    "a"); // beyond Latin-1
    mixed.push_back("e\xCC\x81"
                    "t"); // a combining accent
    // The default locale is saved here and restored at the end, so the other tests keep it.
    const QLocale saved;
    for (const char* name : {"en_US", "de_DE", "sv_SE", "da_DK", "cs_CZ", "es_ES", "fr_FR", "C"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        QLocale locale;
        // When the default locale is C, the order is checked against an en_US collator.
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        for (const auto* texts : {&latin, &mixed}) {
            const std::vector<size_t> order = e3::CollatedOrder(*texts);
            ASSERT_EQ(order.size(), texts->size());
            int wrong = 0;
            for (size_t i = 1; i < order.size(); ++i) {
                const int c = collator.compare(QString::fromStdString((*texts)[order[i - 1]]),
                                               QString::fromStdString((*texts)[order[i]]));
                // A neighbouring pair counts as wrong if the collator puts it in descending order,
                // or if equal texts have their original indexes reversed, which would break
                // stability.
                if (c > 0 || (c == 0 && order[i - 1] > order[i]))
                    ++wrong;
            }
            EXPECT_EQ(wrong, 0) << name << (texts == &latin ? " latin" : " mixed");
        }
    }
    QLocale::setDefault(saved);
}

} // namespace
