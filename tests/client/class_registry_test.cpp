/*
 * Checks the class registry from two sides. First, the control library's list must hold exactly
 * the expected built subset of the names the engine may create, each name once, and
 * client::FindClass must find each of those names regardless of case. Second, some names must not
 * be found, client::MapEngineClassName must rewrite engine names as shown, and
 * CreateComponentByClassName must report the mapped name when that class is missing.
 */
#include "client/forms/ClassRegistry.h"
#include "e3/ControlClasses.h"
#include "u3/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// clang-format off
// Every class the engine may create by name.
const std::set<std::string> kEngineClasses = {
    "TMainMenu", "TMenuItem", "TDGDataListClient", "TDLColumn", "TDLColumnTitle", "Te3_Sign", "Te3_EFIPProtocol",
    "Te3Sign", "Te3EFIPProtocol", "Te3_OpenDialog", "Te3_SaveDialog", "Te3_BrowseDirectory", "TFormGauge",
    "Te3_Bevel", "Te3_CheckBox", "Te3_CheckListBox", "Te3_ClientForm", "Te3_ClientFrame", "Te3_Collection",
    "Te3_ComboBox", "Te3_CComboBox", "Te3_DateEdit", "Te3_DBGrid", "Te3_DLDrawGrid", "Te3_Edit", "Te3_Gauge",
    "Te3_GroupBox", "Te3_HeaderControl", "Te3_Image", "Te3_Label", "Te3_ProgressLabel", "Te3_ListBox",
    "Te3_MainMenu", "Te3_Memo", "Te3_NavigationBar", "Te3_Notebook", "Te3_PageControl", "Te3_Panel",
    "Te3_PopupMenu", "Te3_RadioButton", "Te3_NonCyclicRadioButton", "Te3_RadioGroup", "Te3_RegNoEdit",
    "Te3_ScrollBox", "Te3_SpeedButton", "Te3_SplitterPanel", "Te3_TabSheet", "Te3_TreeView", "Te3_CheckScrollBox",
    "Te3_UnicodeLabel", "Te3_UnicodeEdit", "Te3Bevel", "Te3CheckBox", "Te3CheckListBox", "Te3ClientForm",
    "Te3ClientFrame", "Te3Collection", "Te3ComboBox", "Te3CComboBox", "Te3DateEdit", "Te3DBGrid", "Te3DLDrawGrid",
    "Te3Edit", "Te3Gauge", "Te3GroupBox", "Te3HeaderControl", "Te3Image", "Te3Label", "Te3ListBox", "Te3MainMenu",
    "Te3MenuItem", "Te3Memo", "Te3NavigationBar", "Te3Notebook", "Te3PageControl", "Te3Panel", "Te3PopupMenu",
    "Te3RadioButton", "Te3RadioGroup", "Te3RegNoEdit", "Te3ScrollBox", "Te3SpeedButton", "Te3SplitterPanel",
    "Te3TreeView", "TOutLookItem", "Te3ColorSpeedButton", "Te3CheckScrollBox", "Te3UnicodeLabel",
    "Te3ProgressLabel",
};
// clang-format on

// clang-format off
// Those the control library builds today.
const std::set<std::string> kBuiltControlClasses = {
    "Te3_Bevel", "Te3_CheckBox", "Te3_Edit", "Te3_Gauge", "Te3_GroupBox", "Te3_Image", "Te3_Label",
    "Te3_ProgressLabel", "Te3_ListBox", "Te3_MainMenu", "Te3_Memo", "Te3_Panel", "Te3_PopupMenu", "Te3_RadioButton",
    "Te3_NonCyclicRadioButton", "Te3_RadioGroup", "Te3_ScrollBox", "Te3_SpeedButton", "Te3_UnicodeLabel",
    "Te3_UnicodeEdit", "Te3Bevel", "Te3CheckBox", "Te3Gauge", "Te3GroupBox", "Te3Image", "Te3Label", "Te3ListBox",
    "Te3MainMenu", "Te3MenuItem", "Te3Memo", "Te3Panel", "Te3PopupMenu", "Te3RadioButton", "Te3RadioGroup",
    "Te3ScrollBox", "Te3SpeedButton", "Te3ColorSpeedButton", "Te3UnicodeLabel", "Te3ProgressLabel",
    "Te3_ComboBox", "Te3_CComboBox", "Te3ComboBox", "Te3CComboBox", "Te3_CheckScrollBox", "Te3CheckScrollBox",
    "Te3_RegNoEdit", "Te3_DateEdit",
    "TDGDataListClient", "Te3_DLDrawGrid", "Te3DLDrawGrid",
    "Te3_Notebook", "Te3_PageControl", "Te3_TabSheet", "Te3Notebook", "Te3PageControl", "Te3_SplitterPanel",
    "Te3SplitterPanel",
    "Te3_CheckListBox", "Te3CheckListBox", "Te3_TreeView", "Te3TreeView",
    "Te3_NavigationBar", "Te3NavigationBar",
    "Te3_DBGrid", "Te3DBGrid", "Te3_HeaderControl", "Te3HeaderControl", "Te3_Collection", "Te3Collection",
    "Te3_OpenDialog", "Te3_SaveDialog", "Te3_BrowseDirectory", "TFormGauge",
};
// clang-format on

TEST(ClassRegistry, TheControlLibraryListsExactlyItsEngineClasses)
{
    // A repeated literal would collapse silently in a std::set, so pinning the size at 89 catches
    // an edit that drops or duplicates an entry.
    EXPECT_EQ(kEngineClasses.size(), 89u);
    std::set<std::string> listed;
    for (const fw::TClassInfo* c : e3::ControlClasses()) {
        // insert returns false as its second member when the name was already listed, which flags
        // a class the library lists twice.
        EXPECT_TRUE(listed.insert(c->Name()).second) << "listed twice: " << c->Name();
        EXPECT_TRUE(kEngineClasses.count(c->Name())) << "not a class the engine creates: " << c->Name();
    }
    // This is equality, not inclusion: names such as Te3_ClientForm are engine classes but must
    // not appear in the control library's list.
    EXPECT_EQ(listed, kBuiltControlClasses);

    for (const std::string& name : kBuiltControlClasses) {
        const fw::TClassInfo* found = client::FindClass(name);
        ASSERT_TRUE(found) << name;
        EXPECT_EQ(found->Name(), name);
        // Lowercasing through unsigned char keeps std::tolower defined for bytes above 127. The
        // lookup of the lowered name must return the very same pointer, so "te3_edit" finds the
        // Te3_Edit entry.
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char ch) { return char(std::tolower(ch)); });
        EXPECT_EQ(client::FindClass(lower), found) << lower;
    }
    // The client form and frame classes are absent from the control library's list yet must still
    // be found.
    for (const char* name : {"Te3_ClientForm", "Te3_ClientFrame"})
        EXPECT_TRUE(client::FindClass(name)) << name;
}

TEST(ClassRegistry, NamesThatAreNotRegisteredOrAreMappedAway)
{
    // Registration is per spelling: Te3_TabSheet and Te3MenuItem are built, but Te3TabSheet and
    // Te3_MenuItem are not, and plain names such as TEdit are not registered.
    for (const char* name : {"Te3TabSheet", "Te3_MenuItem", "TButton", "TEdit"})
        EXPECT_FALSE(client::FindClass(name)) << name;

    struct Case {
        const char* engineName;
        const char* mapped;
    };
    // Traced cases: TMenuItem in any case becomes Te3MenuItem. TE3EDIT gains an underscore after
    // the prefix and keeps the rest as given (Te3_EDIT), and Te3MenuItem likewise becomes
    // Te3_MenuItem. Te3TabSheet and names that already hold the underscore are left alone.
    const Case cases[] = {
        {"TMenuItem", "Te3MenuItem"},   {"tmenuitem", "Te3MenuItem"}, {"Te3MenuItem", "Te3_MenuItem"},
        {"Te3TabSheet", "Te3TabSheet"}, {"TE3EDIT", "Te3_EDIT"},      {"Te3_Edit", "Te3_Edit"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(client::MapEngineClassName(c.engineName), c.mapped) << c.engineName;

    // Te3MenuItem is registered but maps to the unregistered Te3_MenuItem, so creation fails. The
    // error text names the mapped class, e.g. "Class name Te3_MenuItem not found."
    for (const char* name : {"Te3MenuItem", "Te3TabSheet"}) {
        try {
            client::CreateComponentByClassName(name, nullptr);
            // Reached only if creation did not throw.
            ADD_FAILURE() << name;
        } catch (const u3::Exception& e) {
            EXPECT_EQ(std::string(e.what()), "Class name " + client::MapEngineClassName(name) + " not found.");
        }
    }
}

} // namespace
