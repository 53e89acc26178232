// The main menu under real keys: Alt and the letter of a caption open that
// menu, the letter of an item chooses it, Escape closes the menu, and the
// control that had the focus keeps it throughout (a menu takes no focus).
#include "RealInputForm.h"

#include "e3/edits/Edit.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>

using namespace e3test;

namespace {

class MenuKeysX11 : public RealInputForm {
protected:
    void ShowMenuForm()
    {
        Show("desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormM | LEFT | 20 | TOP | 20 | WIDTH | 420 | "
             "HEIGHT | 300 | ] | "
             "[ | x | Te3_MainMenu | Parent | FormM | NAME | MainMenu1 | ] | "
             "[ | x | TMenuItem | Parent | MainMenu1 | NAME | mnFile | CAPTION | &File | ] | "
             "[ | x | TMenuItem | Parent | mnFile | NAME | mnOpen | CAPTION | &Open | ] | "
             "[ | x | TMenuItem | Parent | mnFile | NAME | mnSave | CAPTION | &Save | ] | "
             "[ | x | TMenuItem | Parent | MainMenu1 | NAME | mnHelp | CAPTION | &Help | ] | "
             "[ | x | TMenuItem | Parent | mnHelp | NAME | mnAbout | CAPTION | &About | ] | "
             "[ | 1 | Te3_Edit | Parent | FormM | NAME | Edit1 | LEFT | 10 | TOP | 10 | ] | "
             "[ | 1 | Te3_Edit | Parent | FormM | NAME | Edit2 | LEFT | 10 | TOP | 50 | ] | "
             "} | x | { | mnFile.OnClick | Main.File | x | mnOpen.OnClick | Main.Open | x | "
             "mnSave.OnClick | Main.Save | x | mnHelp.OnClick | Main.Help | x | mnAbout.OnClick | Main.About | x | "
             "Edit1.OnEnter | Main.Enter | x | Edit1.OnExit | Main.Exit | x | "
             "Edit2.OnEnter | Main.Enter | x | Edit2.OnExit | Main.Exit | x | } | x | { | }");
    }

    static QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
};

TEST_F(MenuKeysX11, AltAndALetterOpenTheMenuTheItemsLetterChoosesAndTheFocusStays)
{
    ShowMenuForm();
    ASSERT_NE(form, nullptr);
    auto* edit = Find<e3::Te3_Edit>("Edit2");
    ASSERT_NE(edit, nullptr);
    edit->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return edit->LineEdit()->hasFocus(); }));
    ASSERT_TRUE(real::Settle());
    TakeSent();

    const struct {
        const char* opener;
        const char* chooser; // the item's letter; empty: Escape closes the menu
        std::vector<std::string> sent;
    } cases[] = {
        {"alt+f", "s", {"Main.File: { ; Sender mnFile ; }", "Main.Save: { ; Sender mnSave ; }"}},
        {"alt+h", "a", {"Main.Help: { ; Sender mnHelp ; }", "Main.About: { ; Sender mnAbout ; }"}},
        {"alt+f", "", {"Main.File: { ; Sender mnFile ; }"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.opener) + " " + c.chooser);
        real::Key(c.opener);
        ASSERT_TRUE(WaitFor([] { return OpenMenu() != nullptr; })) << "no menu opened";
        real::Key(*c.chooser ? c.chooser : "Escape");
        EXPECT_TRUE(WaitFor([] { return OpenMenu() == nullptr; })) << "the menu stays open";
        EXPECT_EQ(SentAfter(c.sent.size()), c.sent);
        EXPECT_TRUE(edit->LineEdit()->hasFocus());
        // The keys go to the edit again; a letter that an item took did not.
        real::Type("x");
        EXPECT_TRUE(WaitFor([&] { return edit->GetText() == "x"; })) << edit->GetText();
        edit->SetText("");
        EXPECT_TRUE(real::Settle());
        EXPECT_EQ(TakeSent(), std::vector<std::string> {});
    }
}

} // namespace
