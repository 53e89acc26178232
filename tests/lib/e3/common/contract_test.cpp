/*
 * Checks the contract every e3 control family keeps when the engine drives it by name. It covers
 * word-list matching of property names, which names a class publishes in any letter case,
 * enumeration ordinals, how Enabled and LockedEdit pass from containers to children while each
 * child keeps its own wish, and where the mandatory marker triangle is drawn. Most tests build a
 * small tree under a TWinControl root, write with WriteByName and read back with OrdinalByName.
 * CreateByName makes engine classes from their class names, so one loop runs a check over many
 * families.
 */
#include "../TestContainer.h"
#include "e3/ControlClasses.h"
#include "e3/edits/Edit.h"
#include "e3/edits/Memo.h"
#include "u3/Exceptions.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using e3::Te3_Edit;
using e3test::OrdinalByName;
using e3test::TestContainer;
using e3test::WriteByName;

// WordListContains matches any substring of the list, so "Items" is found inside ITEMSSTRING.
// WordListHasWord needs a whole space-bounded word, so "EXT" misses TEXT. Both ignore letter case,
// as "hint" against HINT shows.
TEST(WordList, SubstringAndWholeWordRules)
{
    // One row per probe: the list, the name, which of the two functions to call, and the answer
    // expected.
    struct Case {
        const char* list;
        const char* name;
        bool wholeWord;
        bool expected;
    } cases[] = {
        {"CAPTION HINT ITEMSSTRING", "Items", false, true}, // a part of ITEMSSTRING
        {"CAPTION HINT", "hint", false, true},
        {"CAPTION HINT", "Text", false, false},
        {"HINT", "Caption", false, false},
        {" UNICODECAPTION HINT ", "Caption", true, false},
        {" UNICODECAPTION HINT ", "unicodecaption", true, true},
        {" TEXT HINT ", "Hint", true, true},
        {" TEXT HINT ", "EXT", true, false},
    };
    for (const Case& c : cases) {
        // wholeWord picks the function, so the same table checks both rules.
        const bool got = c.wholeWord ? e3::WordListHasWord(c.list, c.name) : e3::WordListContains(c.list, c.name);
        // The list and the name go into the message, so a failing row can be told apart from the
        // others.
        EXPECT_EQ(got, c.expected) << c.list << " / " << c.name;
    }
}

// FindProperty must answer only published names. The widget's own Qt property names and near
// misses such as "readOnly_" must not resolve.
TEST(PublishedNames, OnlyPublishedNamesResolveInAnyCase)
{
    const fw::TClassInfo& c = Te3_Edit::StaticClass();
    // None of these is published on Te3_Edit, whatever the case.
    for (const char* hidden : {"objectName", "geometry", "windowTitle", "toolTip", "ClassName", "enabledChange",
                               "readOnly_", "placeholderText"})
        EXPECT_EQ(c.FindProperty(hidden), nullptr) << hidden;
    // Published names in upper, lower and mixed case must all resolve.
    for (const char* shown :
         {"ENABLED",  "enabled",  "EditMask",   "editmask", "LOCKEDEDIT", "_setfocus",     "_SelectAll",
          "strfloat", "OnChange", "onkeypress", "Hint",     "Name",       "disabledcolor", "MnShow",
          "Parent",   "Align",    "AllEvents",  "ReadOnly", "EditText",   "Text"})
        EXPECT_NE(c.FindProperty(shown), nullptr) << shown;
    // The design class leaves the engine's properties to the engine class.
    const fw::TClassInfo& design = e3::Te3Edit::StaticClass();
    // The design class publishes DisabledColor, but none of the engine-only names checked next.
    EXPECT_NE(design.FindProperty("DisabledColor"), nullptr);
    for (const char* engineOnly : {"LockedEdit", "_SetFocus", "StrFloat", "AllEvents", "OnChange", "Parent"})
        EXPECT_EQ(design.FindProperty(engineOnly), nullptr) << engineOnly;
    // The class chain is checked by name at three levels.
    EXPECT_TRUE(c.InheritsFromName("Te3Edit"));
    EXPECT_TRUE(c.InheritsFromName("Te3CustomEdit"));
    EXPECT_TRUE(c.InheritsFromName("TAlignEdit"));
    // CreateByName needs a factory to make the class.
    ASSERT_NE(c.Factory(), nullptr);
}

// Ordinals follow the order in which the names are declared.
TEST(PublishedNames, EnumerationNamesAndOrdinals)
{
    const char* names[] = {"etString",  "etInteger",     "etFloat",       "etMasked",
                           "etXMLName", "etEnumeration", "etAlphaNumeric"};
    // Each name's ordinal equals its place in the array, from 0 to 6.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(e3::EditTypesType.OrdinalOf(names[i]), i);
    EXPECT_EQ(e3::AlignmentType.OrdinalOf("taCenter"), 2);
    // The EditType property must be an enumeration tied to the very same type object; the
    // addresses are compared, not the names.
    const fw::TPropInfo* p = Te3_Edit::StaticClass().FindProperty("EditType");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, fw::TypeKind::Enumeration);
    EXPECT_EQ(p->enumType, &e3::EditTypesType);
}

// root (takes no part in the cascade)
//   outer (container)
//     a (edit)
//     inner (container)
//       b (edit)
//       plain (a framework control that publishes no LockedEdit)
class CascadeTest : public ::testing::Test {
protected:
    // root is the owner of every node, while SetParent builds the tree drawn above, so ownership
    // and parenting differ for the nested nodes.
    CascadeTest()
    {
        outer = new TestContainer(&root);
        outer->SetParent(&root);
        a = new Te3_Edit(&root);
        a->SetParent(outer);
        inner = new TestContainer(&root);
        inner->SetParent(outer);
        b = new Te3_Edit(&root);
        b->SetParent(inner);
        // plain publishes no Enabled to read by name, so the steps read it through GetEnabled.
        plain = new fw::TWinControl(&root);
        plain->SetParent(inner);
    }

    // The one member held by value, built before the constructor body runs and uses it.
    fw::TWinControl root {nullptr};
    TestContainer* outer;
    TestContainer* inner;
    Te3_Edit* a;
    Te3_Edit* b;
    fw::TWinControl* plain;
};

TEST_F(CascadeTest, EnabledAndLockedEditPassDownAndKeepTheChildrensWishes)
{
    // Its order must match targets below, which Target indexes.
    enum Target { Outer, Inner, A, B };
    // A write to one target by name, then the state expected of every node. The bools are given as
    // 1 and 0 in the table.
    struct Step {
        Target target;
        const char* property;
        bool value;
        // Expected after the step, read back by name.
        bool outerOn, innerOn, aOn, bOn, plainOn;
        bool aReadOnly, bReadOnly;
        // True when a's Color reads clBtnFace and false when it reads clWindow. Read-only shows it
        // as well as disabled, as the rows after a's ReadOnly write show.
        bool aShowsDisabledColor;
    } steps[] = {
        {B, "Enabled", false, 1, 1, 1, 0, 1, 0, 0, 0},
        {Outer, "enabled", false, 0, 0, 0, 0, 0, 0, 0, 1},
        // Enabling a child of a disabled container only records the wish.
        {A, "ENABLED", true, 0, 0, 0, 0, 0, 0, 0, 1},
        {Outer, "Enabled", true, 1, 1, 1, 0, 1, 0, 0, 0}, // b keeps its own False
        {Inner, "Enabled", false, 1, 0, 1, 0, 0, 0, 0, 0},
        {B, "Enabled", true, 1, 0, 1, 0, 0, 0, 0, 0},
        {Inner, "Enabled", true, 1, 1, 1, 1, 1, 0, 0, 0},
        {A, "ReadOnly", true, 1, 1, 1, 1, 1, 1, 0, 1},
        {Outer, "LockedEdit", true, 1, 1, 1, 1, 1, 1, 1, 1},
        // A request to leave read-only while locked waits for the unlock.
        {B, "readonly", false, 1, 1, 1, 1, 1, 1, 1, 1},
        {Outer, "LockedEdit", false, 1, 1, 1, 1, 1, 1, 0, 1},
        {A, "ReadOnly", false, 1, 1, 1, 1, 1, 0, 0, 0},
        // A lock passed by the container leaves the wishes alone.
        {Outer, "LockedEdit", true, 1, 1, 1, 1, 1, 1, 1, 1},
        {Outer, "Enabled", false, 0, 0, 0, 0, 0, 1, 1, 1},
        {Outer, "Enabled", true, 1, 1, 1, 1, 1, 1, 1, 1},
        {Outer, "LockedEdit", false, 1, 1, 1, 1, 1, 0, 0, 0},
    };
    // Listed in the order of Target.
    fw::TObject* targets[] = {outer, inner, a, b};
    int index = 0;
    for (const Step& s : steps) {
        // Steps are counted from 0, so a failure names its row.
        SCOPED_TRACE("step " + std::to_string(index++));
        // The written value is the bool as a 0 or 1 ordinal, under the row's spelling of the name.
        WriteByName(*targets[s.target], s.property, int64_t {s.value});
        // Worked case, row 3: b was disabled by its own write in row 0. Re-enabling outer brings
        // outer, inner, a and plain back, but b stays off.
        EXPECT_EQ(OrdinalByName(*outer, "Enabled"), s.outerOn);
        EXPECT_EQ(OrdinalByName(*inner, "Enabled"), s.innerOn);
        EXPECT_EQ(OrdinalByName(*a, "Enabled"), s.aOn);
        EXPECT_EQ(OrdinalByName(*b, "Enabled"), s.bOn);
        EXPECT_EQ(plain->GetEnabled(), s.plainOn);
        // Rows 8 to 10: a lock from outer makes b read-only. b asks to leave read-only, but it
        // stays read-only until the unlock at row 10; then it drops to its own False while a keeps
        // its own True.
        EXPECT_EQ(OrdinalByName(*a, "ReadOnly"), s.aReadOnly);
        EXPECT_EQ(OrdinalByName(*b, "ReadOnly"), s.bReadOnly);
        EXPECT_EQ(OrdinalByName(*a, "Color"), s.aShowsDisabledColor ? fw::clBtnFace : fw::clWindow);
        // A container's Enabling must read 0 once any write has returned.
        EXPECT_EQ(OrdinalByName(*outer, "Enabling"), 0);
        EXPECT_EQ(OrdinalByName(*inner, "Enabling"), 0);
        // The widgets follow our state.
        EXPECT_EQ(a->Widget()->isEnabled(), s.aOn);
        EXPECT_EQ(b->LineEdit()->isReadOnly(), s.bReadOnly);
    }
    // After the final unlock, inner holds no LockedEdit of its own.
    EXPECT_EQ(OrdinalByName(*inner, "LockedEdit"), 0);
}

// A container with no parent does not pass its Enabled down.
TEST_F(CascadeTest, ContainerWithoutParentPassesNothing)
{
    // The tree is cut first, so outer's change has no parent chain.
    outer->SetParent(nullptr);
    outer->SetEnabled(false);
    EXPECT_FALSE(outer->GetEnabled());
    EXPECT_TRUE(a->GetEnabled());
    EXPECT_TRUE(inner->GetEnabled());
}

TEST_F(CascadeTest, LockSetOnTheEditItselfLocksOnlyIt)
{
    // A lock written on b itself makes b read-only but reaches neither its sibling nor its
    // container.
    WriteByName(*b, "LockedEdit", int64_t {1});
    EXPECT_EQ(OrdinalByName(*b, "ReadOnly"), 1);
    EXPECT_EQ(OrdinalByName(*a, "ReadOnly"), 0);
    EXPECT_EQ(OrdinalByName(*inner, "LockedEdit"), 0);
    // The container does not pass a value it already holds.
    WriteByName(*inner, "LockedEdit", int64_t {0});
    EXPECT_EQ(OrdinalByName(*b, "LockedEdit"), 1);
}

TEST(MandatoryMarker, ShownOnlyWithAParentAndGreyWhileDisabled)
{
    fw::TWinControl root(nullptr);
    // edit is declared after root, so it is destroyed first.
    auto edit = std::make_unique<Te3_Edit>(nullptr);
    WriteByName(*edit, "MnShow", int64_t {1});
    WriteByName(*edit, "MnColor", int64_t {fw::clBlue});
    // MnShow alone draws nothing while the edit has no parent.
    EXPECT_FALSE(edit->Marker().IsDrawn());
    EXPECT_TRUE(edit->Marker().isHidden());

    edit->SetParent(&root);
    // With a parent, the marker is drawn in MnColor.
    EXPECT_TRUE(edit->Marker().IsDrawn());
    EXPECT_FALSE(edit->Marker().isHidden());
    EXPECT_EQ(edit->Marker().DrawnColor(), fw::clBlue);

    edit->SetEnabled(false);
    // While disabled the marker uses a fixed grey in place of MnColor; enabling brings MnColor
    // back.
    EXPECT_EQ(edit->Marker().DrawnColor(), 8421504);
    edit->SetEnabled(true);
    EXPECT_EQ(edit->Marker().DrawnColor(), fw::clBlue);

    // Turning MnShow off hides the marker again.
    WriteByName(*edit, "MnShow", int64_t {0});
    EXPECT_TRUE(edit->Marker().isHidden());
}

// The overlay is made on first need; settings given before it exists reach it.
TEST(MandatoryMarker, MadeWhenFirstDrawnWithTheSettingsGivenBefore)
{
    fw::TWinControl root(nullptr);
    // An edit that never asks for a marker gets no MandatoryMarker child, even with a parent.
    Te3_Edit plain(nullptr);
    plain.SetParent(&root);
    EXPECT_TRUE(plain.LineEdit()->findChildren<e3::MandatoryMarker*>().isEmpty());

    // Size, width, colour and the disabled state are all set before any marker exists.
    Te3_Edit edit(nullptr);
    edit.SetBounds(0, 0, 121, 21);
    WriteByName(edit, "MnShow", int64_t {1});
    WriteByName(edit, "MnWidth", int64_t {7});
    WriteByName(edit, "MnColor", int64_t {fw::clBlue});
    edit.SetEnabled(false);
    EXPECT_TRUE(edit.LineEdit()->findChildren<e3::MandatoryMarker*>().isEmpty());

    // Giving a parent makes exactly one marker, which takes every earlier setting.
    edit.SetParent(&root);
    const auto made = edit.LineEdit()->findChildren<e3::MandatoryMarker*>();
    ASSERT_EQ(made.size(), 1);
    const e3::MandatoryMarker& marker = *made.front();
    // Marker() returns the child that was found, not a second object.
    EXPECT_EQ(&edit.Marker(), &marker);
    EXPECT_TRUE(marker.IsDrawn());
    EXPECT_FALSE(marker.isHidden());
    // The disabled state set earlier shows as MarkerDisabledColor.
    EXPECT_EQ(marker.DrawnColor(), e3::MarkerDisabledColor);
    // Width 121 with bevel 1 gives a right edge at 121-4-1 = 116. Minus MnWidth 7 that puts the
    // first corner at x 109, and the top at 1-1 = 0.
    EXPECT_EQ(marker.Corners()[0], QPoint(109, 0));
    // The overlay covers the whole line edit.
    EXPECT_EQ(marker.geometry(), edit.LineEdit()->rect());
    EXPECT_EQ(OrdinalByName(edit, "MnWidth"), 7);
}

TEST(MandatoryMarker, TriangleInTheTopRightCornerFollowsSizeAndWidth)
{
    fw::TWinControl root(nullptr);
    Te3_Edit edit(nullptr);
    edit.SetParent(&root);
    edit.SetBounds(0, 0, 121, 21);
    WriteByName(edit, "MnWidth", int64_t {7});
    WriteByName(edit, "MnHeight", int64_t {6});
    // Edit with a 3-D border and bevel width 1: right edge W-4-B, top B-1.
    const auto corners = edit.Marker().Corners();
    // The three corners are the left top, the right top and the right bottom at MnHeight 6 down.
    EXPECT_EQ(corners[0], QPoint(109, 0));
    EXPECT_EQ(corners[1], QPoint(116, 0));
    EXPECT_EQ(corners[2], QPoint(116, 6));
    EXPECT_EQ(edit.Marker().geometry(), edit.LineEdit()->rect());

    edit.SetWidth(200);
    // With width 200 the right edge becomes 200-4-1 = 195.
    EXPECT_EQ(edit.Marker().Corners()[1], QPoint(195, 0));
    // The overlay follows the line edit as it is resized.
    EXPECT_EQ(edit.Marker().geometry(), edit.LineEdit()->rect());

    // A flat border: right edge W-1-B, top B.
    edit.SetWidth(121);
    WriteByName(edit, "Ctl3D", int64_t {0});
    // Flat: the right edge is 121-1-1 = 119 and the top is 1. So the corners are 119-7 = 112, and
    // 1+6 = 7 at the bottom.
    EXPECT_EQ(edit.Marker().Corners(), (std::array<QPoint, 3> {QPoint(112, 1), QPoint(119, 1), QPoint(119, 7)}));
    WriteByName(edit, "Ctl3D", int64_t {1});
    // Turning the 3-D look back on restores the 3-D placement.
    EXPECT_EQ(edit.Marker().Corners()[0], QPoint(109, 0));

    // A flat edit whose marker is made only now is placed the same.
    Te3_Edit flatEdit(nullptr);
    flatEdit.SetParent(&root);
    flatEdit.SetBounds(0, 0, 121, 21);
    WriteByName(flatEdit, "Ctl3D", int64_t {0});
    WriteByName(flatEdit, "MnShow", int64_t {1});
    // MnWidth is not written here; the corner sits 5 to the left of the flat right edge, 119-5 =
    // 114.
    EXPECT_EQ(flatEdit.Marker().Corners()[0], QPoint(114, 1));

    // The same placement rule called directly, with no control. The corners come out 5 apart each
    // way, from (92,2) to (97,7).
    const auto flat = e3::MarkerCorners(100, 2, 5, 5, {1, 0});
    EXPECT_EQ(flat[0], QPoint(92, 2));
    EXPECT_EQ(flat[2], QPoint(97, 7));
}

} // namespace

// Engine classes made by name, as the engine's _Create does.
fw::TControl* CreateByName(fw::TComponent& owner, const std::string& className)
{
    // The match on the name is exact, and only classes with a factory count. The dynamic_cast
    // gives nullptr for a class that is not a control.
    for (const fw::TClassInfo* c : e3::ControlClasses())
        if (c->Name() == className && c->Factory())
            return dynamic_cast<fw::TControl*>(c->Factory()(&owner));
    // No class matched; callers assert on the result.
    return nullptr;
}

// The engine writes Enabled False before Parent. That wish must survive the container being
// disabled and enabled again.
TEST(EnabledWish, FalseGivenBeforeTheParentSurvivesTheContainersCycle)
{
    for (const char* className : {"Te3_Edit", "Te3_ComboBox", "Te3_CComboBox", "Te3_SpeedButton", "Te3_Memo",
                                  "Te3_ListBox", "Te3_CheckBox", "Te3_ScrollBox"}) {
        SCOPED_TRACE(className);
        // Each class gets a fresh tree, so nothing carries over between iterations.
        fw::TWinControl root {nullptr};
        auto* box = new TestContainer(&root);
        box->SetParent(&root);
        fw::TControl* control = CreateByName(root, className);
        ASSERT_NE(control, nullptr);
        // The engine's order: _Create, then Enabled, then Parent.
        WriteByName(*control, "Enabled", int64_t {0});
        // Taking a parent after the False write must not reset it.
        control->SetParent(box);
        EXPECT_EQ(OrdinalByName(*control, "Enabled"), 0);
        // Off and on again: the control stays off because the False was its own.
        WriteByName(*box, "Enabled", int64_t {0});
        WriteByName(*box, "Enabled", int64_t {1});
        EXPECT_EQ(OrdinalByName(*control, "Enabled"), 0);
        // Its own True still brings it back.
        WriteByName(*control, "Enabled", int64_t {1});
        // Its own True is the one write that brings it back.
        EXPECT_EQ(OrdinalByName(*control, "Enabled"), 1);
    }
}

// _SetFocus must refuse with the same u3 message in every family when the control or its container
// is hidden or disabled.
TEST(SetFocusAction, HiddenOrDisabledControlsRaiseForEveryFamily)
{
    for (const char* className :
         {"Te3_Edit", "Te3_ComboBox", "Te3_CComboBox", "Te3_Memo", "Te3_CheckBox", "Te3_RadioButton", "Te3_RadioGroup",
          "Te3_ListBox", "Te3_ScrollBox", "Te3_GroupBox", "Te3_CheckScrollBox", "Te3_SpeedButton", "Te3_RegNoEdit",
          "Te3_DateEdit", "Te3_Panel", "Te3_Collection", "Te3_NavigationBar", "Te3_HeaderControl", "Te3_TreeView"}) {
        SCOPED_TRACE(className);
        fw::TWinControl root {nullptr};
        root.SetBounds(0, 0, 400, 400);
        auto* box = new TestContainer(&root);
        box->SetParent(&root);
        box->SetBounds(0, 0, 300, 300);
        fw::TControl* control = CreateByName(root, className);
        ASSERT_NE(control, nullptr);
        control->SetParent(box);
        control->SetBounds(0, 0, 100, 20);
        // A Boolean action in most families, a text in the tree's.
        const fw::TPropInfo* action = control->ClassType().FindProperty("_SetFocus");
        ASSERT_NE(action, nullptr);
        // The value has to match the action's kind, which is why the text "1" or the integer 1 is
        // picked.
        const fw::PropValue any =
            action->kind == fw::TypeKind::String ? fw::PropValue {std::string("1")} : fw::PropValue {int64_t {1}};
        // Visible and enabled inside a visible, enabled container, the action passes.
        EXPECT_NO_THROW(WriteByName(*control, "_SetFocus", any));

        // Succeeding is a failure here. An exception of another type leaves the lambda and fails
        // the test.
        const auto expectRefused = [&](const char* why) {
            try {
                WriteByName(*control, "_SetFocus", any);
                ADD_FAILURE() << "no error for " << why;
            } catch (const u3::Exception& e) {
                EXPECT_STREQ(e.what(), "Cannot focus a disabled or invisible window") << why;
            }
        };
        // Each cause is undone before the next, so every refusal checks one cause alone.
        control->SetVisible(false);
        expectRefused("a hidden control");
        control->SetVisible(true);
        control->SetEnabled(false);
        expectRefused("a disabled control");
        control->SetEnabled(true);
        box->SetVisible(false);
        expectRefused("a control in a hidden container");
        box->SetVisible(true);
        WriteByName(*box, "Enabled", int64_t {0});
        // The container is disabled by name, as the engine does.
        expectRefused("a control in a disabled container");
    }
}

TEST(NormalColor, LastColourWrittenComesBackAfterADisableEnableCycle)
{
    // Named yellow in the test; it only needs to differ from the two system colours.
    const int64_t yellow = 0x00FFFF;
    for (const char* className : {"Te3_Edit", "Te3_ComboBox", "Te3_CComboBox", "Te3_ListBox"}) {
        SCOPED_TRACE(className);
        fw::TWinControl root {nullptr};
        auto* box = new TestContainer(&root);
        box->SetParent(&root);
        fw::TControl* control = CreateByName(root, className);
        ASSERT_NE(control, nullptr);
        control->SetParent(box);
        WriteByName(*control, "Color", yellow);
        WriteByName(*box, "Enabled", int64_t {0});
        // A disabled container shows clBtnFace in place of the colour written.
        EXPECT_EQ(OrdinalByName(*control, "Color"), fw::clBtnFace);
        WriteByName(*box, "Enabled", int64_t {1});
        // Re-enabling restores the last colour written, not clWindow.
        EXPECT_EQ(OrdinalByName(*control, "Color"), yellow);
        WriteByName(*control, "Enabled", int64_t {0});
        WriteByName(*control, "Enabled", int64_t {1});
        // The control's own disable and enable cycle restores it too.
        EXPECT_EQ(OrdinalByName(*control, "Color"), yellow);
    }
}

// The edit and the memo stand the triangle in from their bevel width, written
// before or after the marker was first drawn.
TEST(MandatoryMarker, EditAndMemoFollowTheBevelWidth)
{
    for (const char* className : {"Te3_Edit", "Te3_Memo"}) {
        SCOPED_TRACE(className);
        fw::TWinControl root(nullptr);
        fw::TControl* control = CreateByName(root, className);
        ASSERT_NE(control, nullptr);
        control->SetParent(&root);
        control->SetBounds(0, 0, 121, 41);
        // The bevel width is written before MnShow, so the marker is made with it.
        WriteByName(*control, "BevelWidth", int64_t {3});
        WriteByName(*control, "MnShow", int64_t {1});
        const e3::MandatoryMarker* marker = nullptr;
        // The edit and the memo have different bases, so each is tried in turn.
        if (auto* edit = dynamic_cast<e3::Te3CustomEdit*>(control))
            marker = &edit->Marker();
        else if (auto* memo = dynamic_cast<e3::Te3CustomMemo*>(control))
            marker = &memo->Marker();
        ASSERT_NE(marker, nullptr);
        // 3-D border: right edge W-4-B, top B-1.
        EXPECT_EQ(marker->Corners(), (std::array<QPoint, 3> {QPoint(109, 2), QPoint(114, 2), QPoint(114, 7)}));
        WriteByName(*control, "BevelWidth", int64_t {2});
        // Bevel 2 in 3-D: the right edge is 121-4-2 = 115 and the top is 1.
        EXPECT_EQ(marker->Corners()[1], QPoint(115, 1));
        WriteByName(*control, "Ctl3D", int64_t {0});
        // Bevel 2 flat: the right edge is 121-1-2 = 118 and the top is 2.
        EXPECT_EQ(marker->Corners()[1], QPoint(118, 2));
    }
}
