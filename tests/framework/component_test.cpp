/*
 * Tests of the published-property tables, component naming and ownership, deferred release, and
 * how controls lay out and inherit state. TTestBox is a TWinControl on a plain QWidget. Its class
 * table publishes a flag, an align row that reaches the base's align, an action row and the
 * OnClick event, and it chains to TWinControl so inherited names resolve too. Most tests build a
 * small tree of boxes: the owner frees the components it owns, and the parent places and shows
 * them. The release tests spin nested Qt event loops, so an application object must exist before
 * they run.
 */
#include "framework/Control.h"
#include "framework/StandardProps.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

using namespace fw;

namespace {

// A small published class of the kind every control family declares.
class TTestBox : public TWinControl {
    // StaticClass is defined below without a declaration in the class body, so this macro must
    // supply that declaration.
    FW_CLASS()
public:
    // The widget is made in the constructor, so Widget() is non-null in every test that uses a
    // box.
    explicit TTestBox(TComponent* owner) : TWinControl(owner) { SetWidget(new QWidget); }
    bool GetFlag() const { return flag_; }
    void SetFlag(bool v) { flag_ = v; }
    // The published Align row goes through this pair into the base's GetAlign and SetAlign, so the
    // row reaches base state through the class's own accessors.
    TAlign GetSide() const { return GetAlign(); }
    void SetSide(TAlign a) { SetAlign(a); }
    // The _Poke action row calls this once on each set, whatever value is written, so pokes counts
    // the sets.
    void Poke() { ++pokes; }
    int pokes = 0;

private:
    bool flag_ = false;
};

// The table is built once, in a function-local static, on the first call. Naming TWinControl's
// table as parent is what lets inherited names such as Width, Name, Tag and Hint resolve through
// this class.
const TClassInfo& TTestBox::StaticClass()
{
    static const TClassInfo info {
        "TTestBox",
        &TWinControl::StaticClass(),
        fw::TRows<TTestBox> {
            prop::Boolean("Flag", &TTestBox::GetFlag, &TTestBox::SetFlag),
            prop::Enum("Align", AlignType, &TTestBox::GetSide, &TTestBox::SetSide),
            prop::BoolAction("_Poke", &TTestBox::Poke),
            prop::Event("OnClick", NotifyEventType, &TControl::OnClick),
        },
        MakeFactory<TTestBox>(),
    };
    return info;
}

} // namespace

// Lookup by property name ignores letter case and walks up to inherited rows, but Qt's own
// property names are never found. ClassInheritsFromName, by contrast, matches class names with
// exact case, and gives false for a null class.
TEST(Rtti, PublishedNamesResolveInAnyCaseAndQtNamesNever)
{
    const TClassInfo& c = TTestBox::StaticClass();
    for (const char* name : {"flag", "FLAG", "Flag", "left", "WIDTH", "name", "tag", "hint", "_poke", "onclick"})
        EXPECT_NE(c.FindProperty(name), nullptr) << name;
    for (const char* name : {"objectName", "geometry", "windowTitle", "toolTip", "ClassName", "enabled"})
        EXPECT_EQ(c.FindProperty(name), nullptr) << name;
    EXPECT_TRUE(ClassInheritsFromName(&c, "TWinControl"));
    EXPECT_TRUE(ClassInheritsFromName(&c, "TTestBox"));
    EXPECT_FALSE(ClassInheritsFromName(&c, "TWINCONTROL"));
    EXPECT_FALSE(ClassInheritsFromName(nullptr, "TObject"));
}

// Two rows of one name in one table would leave one unreachable: refused when
// the table is built, in any letter case. A class may list again a name its
// base publishes, and its own row then wins.
TEST(Rtti, ANameListedTwiceInOneTableIsRefused)
{
    // Flag and FLAG differ only in case, so building this table throws EPropertyError at once
    // rather than leaving one row unreachable.
    EXPECT_THROW(TClassInfo("TTwice", &TWinControl::StaticClass(),
                            TRows<TTestBox> {prop::Boolean("Flag", &TTestBox::GetFlag, &TTestBox::SetFlag),
                                             prop::Boolean("FLAG", &TTestBox::GetFlag, &TTestBox::SetFlag)}),
                 EPropertyError);
    // TAgain's parent is TTestBox, and it lists flag again with a null setter; FindProperty
    // returns this read-only row rather than the base's writable one.
    const TClassInfo again("TAgain", &TTestBox::StaticClass(),
                           TRows<TTestBox> {prop::Boolean("flag", &TTestBox::GetFlag, nullptr)});
    ASSERT_NE(again.FindProperty("Flag"), nullptr);
    EXPECT_FALSE(again.FindProperty("Flag")->IsWritable());
}

// A named run is one entry of a table: its rows are listed there and reach the
// object's own members; a row listed again beside its run is a name listed twice.
TEST(Rtti, RunsListTheirRowsAndCountAsListed)
{
    namespace sp = std_props;
    // Each run expands in place, in the order it was listed, so its rows sit before or after Flag
    // as written.
    const TClassInfo withRuns(
        "TWithRuns", &TWinControl::StaticClass(),
        TRows<TTestBox> {sp::FocusEvents(), prop::Boolean("Flag", &TTestBox::GetFlag, nullptr), sp::DragEvents()});
    std::vector<std::string> names;
    for (const TPropInfo& p : withRuns.OwnProperties())
        names.push_back(p.name);
    EXPECT_EQ(names,
              (std::vector<std::string> {"OnEnter", "OnExit", "Flag", "OnDragDrop", "OnDragOver", "OnEndDrag",
                                         "OnStartDrag"}));

    TTestBox box(nullptr);
    int entered = 0;
    TNotifyEvent handler = [&](TObject*) { ++entered; };
    // The run's row stores the handler into box.OnEnter; the value must be a std::any that holds a
    // TNotifyEvent.
    withRuns.FindProperty("onenter")->set(box, std::any(handler));
    ASSERT_TRUE(box.OnEnter);
    box.OnEnter(&box);
    EXPECT_EQ(entered, 1);

    // MouseEvents already carries OnMouseUp and DockEvents already carries OnStartDock, so each of
    // these tables lists a name twice and is refused.
    EXPECT_THROW(
        TClassInfo("TRunTwice", &TWinControl::StaticClass(), TRows<TTestBox> {sp::MouseEvents(), sp::OnMouseUp()}),
        EPropertyError);
    EXPECT_THROW(
        TClassInfo("TRunsOverlap", &TWinControl::StaticClass(), TRows<TTestBox> {sp::DockEvents(), sp::OnStartDock()}),
        EPropertyError);
}

TEST(Rtti, AccessorsReachOurOwnState)
{
    TTestBox box(nullptr);
    const TClassInfo& c = box.ClassType();
    // Numeric rows take int64_t values, and the Boolean row treats 1 as true.
    c.FindProperty("FLAG")->set(box, int64_t {1});
    EXPECT_TRUE(box.GetFlag());
    c.FindProperty("align")->set(box, int64_t {alClient});
    EXPECT_EQ(std::get<int64_t>(c.FindProperty("Align")->get(box)), alClient);
    // Two sets give two calls to Poke, and reading the action row back yields 0.
    c.FindProperty("_Poke")->set(box, int64_t {0});
    c.FindProperty("_Poke")->set(box, int64_t {0});
    EXPECT_EQ(box.pokes, 2);
    EXPECT_EQ(std::get<int64_t>(c.FindProperty("_Poke")->get(box)), 0);

    int clicks = 0;
    TNotifyEvent handler = [&](TObject*) { ++clicks; };
    c.FindProperty("OnClick")->set(box, std::any(handler));
    // Binding the same handler twice replaces the first binding rather than adding to it, so one
    // click counts once.
    c.FindProperty("OnClick")->set(box, std::any(handler)); // binding replaces
    box.OnClick(&box);
    EXPECT_EQ(clicks, 1);
    TKeyPressEvent wrong = [](TObject*, char32_t&) {};
    // An event row accepts only its exact handler type. A TKeyPressEvent in the any makes
    // std::any_cast throw std::bad_any_cast.
    EXPECT_THROW(c.FindProperty("OnClick")->set(box, std::any(wrong)), std::bad_any_cast);
}

// A name must be unique among one owner's components, ignoring case. A name that starts with a
// digit is refused. Renaming frees the old name, so edit1 is no longer found.
TEST(Component, NamesAreUniquePerOwnerAndFoundWithoutRegardToCase)
{
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    a->SetName("Edit1");
    auto* b = new TComponent(&owner);
    EXPECT_THROW(b->SetName("EDIT1"), EComponentError);
    EXPECT_THROW(b->SetName("1abc"), EComponentError);
    b->SetName("Edit2");
    EXPECT_EQ(owner.FindComponent("edit1"), a);
    a->SetName("Renamed");
    EXPECT_EQ(owner.FindComponent("edit1"), nullptr);
    EXPECT_EQ(owner.FindComponent("RENAMED"), a);
    EXPECT_EQ(owner.ComponentCount(), 2);
    // Another owner may use the same name.
    TComponent other(nullptr);
    auto* c = new TComponent(&other);
    EXPECT_NO_THROW(c->SetName("Edit2"));
}

// Deleting the owner frees its whole tree, grandchild included, and each Guard turns false.
// OwningChildren lists child because child owns grandChild.
TEST(Component, OwnerFreesAndGuardsSeeTheEnd)
{
    auto* owner = new TComponent(nullptr);
    auto* child = new TComponent(owner);
    auto* grandChild = new TComponent(child);
    Guard<TComponent> g1(child), g2(grandChild);
    EXPECT_EQ(owner->OwningChildren(), std::vector<TComponent*> {child});
    delete owner;
    EXPECT_FALSE(g1);
    EXPECT_FALSE(g2);
}

// Components that own others are listed in the order of their owner's
// components, whichever of them gains its first component first.
TEST(Component, OwningChildrenFollowTheOrderOfComponents)
{
    TComponent owner(nullptr);
    std::vector<TComponent*> c;
    for (int i = 0; i < 5; ++i)
        c.push_back(new TComponent(&owner));
    const auto owning = [&](std::initializer_list<int> indexes) {
        std::vector<TComponent*> list;
        for (int i : indexes)
            list.push_back(c[static_cast<size_t>(i)]);
        return list;
    };
    // The first owned components are handed out in the order 4, 1, 3, 0. The list still follows
    // the owner's component order, not the order in which the components gained them.
    new TComponent(c[4]);
    new TComponent(c[1]);
    new TComponent(c[3]);
    new TComponent(c[0]);
    EXPECT_EQ(owner.OwningChildren(), owning({0, 1, 3, 4}));
    new TComponent(c[2]);
    EXPECT_EQ(owner.OwningChildren(), owning({0, 1, 2, 3, 4}));
    // A component that gives away its last one leaves the list; one added
    // later goes after those already there.
    delete c[3]->OwnedComponents()[0];
    EXPECT_EQ(owner.OwningChildren(), owning({0, 1, 2, 4}));
    // late is the owner's sixth component (index 5), so once it owns one it goes after every
    // existing entry.
    auto* late = new TComponent(&owner);
    new TComponent(late);
    c.push_back(late);
    EXPECT_EQ(owner.OwningChildren(), owning({0, 1, 2, 4, 5}));
    // c[3] comes back in its place by component order, between 2 and 4, not at the end.
    new TComponent(c[3]);
    EXPECT_EQ(owner.OwningChildren(), owning({0, 1, 2, 3, 4, 5}));
}

// Release detaches the box at once: its guard turns false, it can no longer be found by name, and
// the form's control count drops. Deleting it is left for later.
TEST(Component, ReleasedComponentIsDetachedAtOnceAndDeletedLater)
{
    TTestBox form(nullptr);
    form.SetName("Form");
    auto* box = new TTestBox(&form);
    box->SetName("Box");
    box->SetParent(&form);
    Guard<TTestBox> guard(box);
    box->Release();
    EXPECT_FALSE(guard);
    EXPECT_EQ(form.FindComponent("Box"), nullptr);
    EXPECT_EQ(form.ControlCount(), 0);
    // The name is free again at once.
    auto* again = new TTestBox(&form);
    EXPECT_NO_THROW(again->SetName("Box"));
    // This deletes the released box while the test is still running.
    TComponent::DeleteReleased();
}

namespace {
// Sets the flag it was given when it is destroyed, so a test can see exactly when deletion
// happens.
struct TNoisy : TComponent {
    explicit TNoisy(TComponent* owner, bool* deleted) : TComponent(owner), deleted_(deleted) {}
    ~TNoisy() override { *deleted_ = true; }
    bool* deleted_;
};
} // namespace

// While a HandlerScope is alive, a released component survives even a nested event loop that runs
// for 120 ms. Once the scope ends, an outer loop of 200 ms lets the deferred deletion happen.
TEST(Component, ReleasedComponentWaitsUntilNoHandlerRuns)
{
    bool deleted = false;
    auto* c = new TNoisy(nullptr, &deleted);
    {
        HandlerScope running;
        c->Release();
        // A nested loop inside a running handler must not delete it.
        QEventLoop loop;
        QTimer::singleShot(120, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_FALSE(deleted);
    }
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(deleted);
}

// Owner and parent are separate links. The form frees edit, while the panel holds edit's widget
// and counts it among its controls.
TEST(Control, OwnerAndParentAreTwoRelations)
{
    TTestBox form(nullptr);
    TTestBox panel(nullptr);
    panel.SetParent(&form);
    auto* edit = new TTestBox(&form); // owned by the form ...
    edit->SetParent(&panel);          // ... shown on the panel
    EXPECT_EQ(edit->Owner(), &form);
    EXPECT_EQ(edit->Parent(), &panel);
    EXPECT_EQ(edit->Widget()->parentWidget(), panel.Widget());
    EXPECT_EQ(panel.ControlCount(), 1);
    // Freeing the parent takes its child controls along, and the owner hears it.
    panel.SetParent(nullptr);
    Guard<TTestBox> guard(edit);
    {
        // doomed is edit's parent but not its owner. Deleting it still frees edit, and the form,
        // as owner, drops edit from its components (count 0).
        TTestBox* doomed = new TTestBox(nullptr);
        edit->SetParent(doomed);
        delete doomed;
    }
    EXPECT_FALSE(guard);
    EXPECT_EQ(form.ComponentCount(), 0);
}

// GetEnabled and GetVisible report the control's own setting. The widget's effective state, and
// IsShowing, follow the disabled or hidden parent.
TEST(Control, VisibleAndEnabledAreOurOwnState)
{
    TTestBox parent(nullptr);
    auto* child = new TTestBox(&parent);
    child->SetParent(&parent);
    parent.SetEnabled(false);
    EXPECT_TRUE(child->GetEnabled()); // Qt would say false for the child
    EXPECT_FALSE(child->Widget()->isEnabled());
    parent.SetVisible(false);
    EXPECT_TRUE(child->GetVisible());
    EXPECT_FALSE(child->IsShowing());
}

// On a 300 by 200 form, top takes the rows 0 to 30 and bottom the rows 180 to 200. Left and right
// fill the 150 rows between them, with right starting at 300 - 50 = 250. The client takes the
// rest: x 40, width 300 - 40 - 50 = 210.
TEST(Control, AlignPlacesSidesThenClient)
{
    TTestBox form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto make = [&](TAlign a, int32_t w, int32_t h) {
        auto* c = new TTestBox(&form);
        c->SetBounds(0, 0, w, h);
        c->SetAlign(a);
        c->SetParent(&form);
        return c;
    };
    TTestBox* client = make(alClient, 10, 10);
    TTestBox* top = make(alTop, 10, 30);
    TTestBox* bottom = make(alBottom, 10, 20);
    TTestBox* left = make(alLeft, 40, 10);
    TTestBox* right = make(alRight, 50, 10);
    auto bounds = [](TControl* c) {
        return std::vector<int32_t> {c->GetLeft(), c->GetTop(), c->GetWidth(), c->GetHeight()};
    };
    EXPECT_EQ(bounds(top), (std::vector<int32_t> {0, 0, 300, 30}));
    EXPECT_EQ(bounds(bottom), (std::vector<int32_t> {0, 180, 300, 20}));
    EXPECT_EQ(bounds(left), (std::vector<int32_t> {0, 30, 40, 150}));
    EXPECT_EQ(bounds(right), (std::vector<int32_t> {250, 30, 50, 150}));
    EXPECT_EQ(bounds(client), (std::vector<int32_t> {40, 30, 210, 150}));
    // After resizing to 400 by 300, the client is 400 - 90 = 310 wide and 300 - 30 - 20 = 250
    // high.
    form.SetBounds(0, 0, 400, 300);
    EXPECT_EQ(bounds(client), (std::vector<int32_t> {40, 30, 310, 250}));
    // A hidden top takes no space, so the client starts at 0 and is 300 - 20 = 280 high.
    top->SetVisible(false);
    EXPECT_EQ(bounds(client), (std::vector<int32_t> {40, 0, 310, 280}));
}

// While a LayoutHold is alive, aligning waits, so the client is still 0 wide; AlignTree then gives
// it the full 300. stretch is anchored left and right. Its right gap is 300 - 110 = 190, so at a
// form width of 350 its width is 350 - 10 - 190 = 150.
TEST(Control, LayoutWaitsWhileHeldAndAnchorsFollowTheParent)
{
    TTestBox form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto* stretch = new TTestBox(&form);
    TTestBox* client = nullptr;
    {
        LayoutHold hold;
        stretch->SetBounds(10, 10, 100, 20);
        stretch->SetAnchors((1u << akLeft) | (1u << akTop) | (1u << akRight));
        stretch->SetParent(&form);
        client = new TTestBox(&form);
        client->SetAlign(alClient);
        client->SetParent(&form);
        EXPECT_EQ(client->GetWidth(), 0);
    }
    form.AlignTree();
    EXPECT_EQ(client->GetWidth(), 300);
    form.SetBounds(0, 0, 350, 200);
    EXPECT_EQ(stretch->GetWidth(), 150);
    EXPECT_EQ(stretch->GetLeft(), 10);
}

// Constraints clamp SetBounds: the width 80 is cut to the maximum of 50, and the height 10 is
// raised to the minimum of 30.
TEST(Control, ConstraintsBoundTheSize)
{
    TTestBox box(nullptr);
    box.GetConstraints()->SetMaxWidth(50);
    box.GetConstraints()->SetMinHeight(30);
    box.SetBounds(0, 0, 80, 10);
    EXPECT_EQ(box.GetWidth(), 50);
    EXPECT_EQ(box.GetHeight(), 30);
}

// The child follows the parent's font by default, and its colour once ParentColor is set. Setting
// its own font style clears ParentFont, so the parent's later size of 14 is not copied. ToQColor
// reads the lowest byte as red: 0x123456 gives red 0x56, green 0x34, blue 0x12.
TEST(Control, FontAndColourFollowTheParentUntilSetOwnValues)
{
    TTestBox parent(nullptr);
    auto* child = new TTestBox(&parent);
    child->SetParent(&parent);
    child->SetParentColor(true);
    parent.GetFont()->SetSize(12);
    parent.SetColor(clRed);
    EXPECT_EQ(child->GetFont()->GetSize(), 12);
    EXPECT_EQ(child->GetColor(), clRed);
    child->GetFont()->SetStyle(1u << fsBold);
    EXPECT_FALSE(child->GetParentFont());
    parent.GetFont()->SetSize(14);
    EXPECT_EQ(child->GetFont()->GetSize(), 12);
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(0x123456), QColor(0x56, 0x34, 0x12));
}
