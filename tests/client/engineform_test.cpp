// The engine form as the engine describes and drives it: every member of the
// framework's form can be set and bound, each with its effect; path steps that
// name nothing leave the load (or the reply) going.
#include "ClientFixture.h"

#include "client/road/EventList.h"
#include "client/forms/FormReader.h"
#include "e3/edits/Edit.h"
#include "e3/grids/DLDrawGrid.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace e3test;

namespace {

// Each test gets a fresh event list registered with the client, and every form it makes is deleted
// at teardown through the forms list.
class EngineFormTest : public ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        list = std::make_unique<client::TEventList>(nullptr);
        client::SetEventListObject(list.get());
    }
    void TearDown() override
    {
        // The main form is cleared before the forms are deleted, so none of them is left behind as
        // main form.
        fw::TCustomForm::SetMainForm(nullptr);
        for (auto& f : forms)
            delete f.get();
        ClientFixture::TearDown();
        // The event list registered in SetUp is released only after the fixture's own teardown has
        // run.
        list.reset();
    }

    client::Te3_ClientForm* Load(const std::string& lines)
    {
        // Returns null when the description's root is not an engine form; only engine forms are
        // kept for deletion.
        auto* form = dynamic_cast<client::Te3_ClientForm*>(LoadLines(lines));
        if (form)
            forms.emplace_back(form);
        return form;
    }

    // Makes an engine form without a description, 300 by 200, for tests that build their controls
    // in code.
    client::Te3_ClientForm* NewForm(const std::string& name)
    {
        auto* f = new client::Te3_ClientForm(nullptr);
        f->SetName(name);
        f->SetBounds(0, 0, 300, 200);
        forms.emplace_back(f);
        return f;
    }

    void Set(fw::TObject* object, const std::string& path, const std::string& value)
    {
        // Both helpers pass the object's own class name, so a path is resolved against that
        // class's published members.
        client::SetPropertyByPath(object, path, object->ClassName(), value);
    }
    std::string Get(fw::TObject* object, const std::string& path)
    {
        return client::GetPropertyText(object->ClassName(), path, object);
    }

    // The engine events sent, as "event: request lines joined by | ".
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> out;
        for (const auto& call : engine->CallsOf("ExecuteEvent")) {
            // args[3] is the engine event name and args[4] the request body; each CRLF becomes " |
            // ", so a body starting "{", ";" reads "{ | ; | ". The search resumes at the
            // replacement, which holds no CRLF, so no break is skipped.
            std::string body = call.args.at(4);
            for (size_t at = body.find("\r\n"); at != std::string::npos; at = body.find("\r\n", at))
                body.replace(at, 2, " | ");
            out.push_back(call.args.at(3) + ": " + body);
        }
        return out;
    }

    std::unique_ptr<client::TEventList> list;
    // Guards for every form made by Load or NewForm; TearDown deletes through them.
    std::vector<fw::Guard<client::Te3_ClientForm>> forms;
};

TEST_F(EngineFormTest, EveryEventOfTheFormBindsAndTheRestOfTheLoadFollows)
{
    // Each of these used to end the load with "Unknown property".
    const char* const events[] = {"OnCanResize", "OnConstrainedResize", "OnContextPopup", "OnDragDrop", "OnDragOver",
                                  "OnDockDrop",  "OnDockOver",          "OnEndDock",      "OnUnDock",   "OnPaint",
                                  "OnHelp"};
    std::string bindings;
    // Each binding reads "FormA.<event> | Main.<event> | x | ", e.g. FormA.OnPaint | Main.OnPaint.
    for (const char* e : events)
        bindings += std::string("FormA.") + e + " | Main." + e + " | x | ";
    // Edit1.OnChange is the last binding, after all the form events, so its handler being set
    // shows the load ran past every one of them.
    client::Te3_ClientForm* form =
        Load("desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormA | HELPCONTEXT | 7 | ] | "
             "[ | 1 | Te3_Edit | Parent | FormA | NAME | Edit1 | TABORDER | 1 | ] | "
             "[ | 1 | Te3_Edit | Parent | FormA | NAME | Edit2 | TABORDER | 0 | READONLY | 1 | ] | "
             "} | x | { | " +
             bindings + "Edit1.OnChange | Main.Changed | x | } | x | { | }");
    ASSERT_NE(form, nullptr);
    // EventMap keeps the engine name each form event was bound to, keyed by form and event.
    for (const char* e : events)
        EXPECT_EQ(form->EventMap.Value(std::string("FormA.") + e), std::string("Main.") + e) << e;
    const bool bound[] = {bool(form->OnCanResize),    bool(form->OnConstrainedResize),
                          bool(form->OnContextPopup), bool(form->OnDragDrop),
                          bool(form->OnDragOver),     bool(form->OnDockDrop),
                          bool(form->OnDockOver),     bool(form->OnEndDock),
                          bool(form->OnUnDock),       bool(form->OnPaint),
                          bool(form->OnHelp)};
    for (size_t i = 0; i < std::size(bound); ++i)
        EXPECT_TRUE(bound[i]) << events[i];
    // The binding after them, the tab orders and the deferred values are there.
    auto* edit1 = dynamic_cast<e3::Te3_Edit*>(form->FindComponent("Edit1"));
    auto* edit2 = dynamic_cast<e3::Te3_Edit*>(form->FindComponent("Edit2"));
    ASSERT_TRUE(edit1 && edit2);
    EXPECT_TRUE(static_cast<bool>(edit1->OnChange));
    // Tab orders follow the TABORDER values, not the order the edits were read in, and READONLY 1
    // reads as true.
    EXPECT_EQ(edit1->GetTabOrder(), 1);
    EXPECT_EQ(edit2->GetTabOrder(), 0);
    EXPECT_TRUE(edit2->GetReadOnly());
    EXPECT_EQ(form->GetHelpContext(), 7);
}

TEST_F(EngineFormTest, StepsThatNameNothingChangeNothingAndTheLoadGoesOn)
{
    // Unknown steps in every position: NOSUCH, CAPTION.LENGTH stepping into a string, NOSUCH.TEXT,
    // an event ONCLICK given as a value, and a binding through NoSuchStep; each is skipped and the
    // value after it still lands.
    client::Te3_ClientForm* form =
        Load("desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormB | NOSUCH | 1 | CAPTION.LENGTH | 3 | "
             "CAPTION | Orders | ] | "
             "[ | 1 | Te3_Edit | Parent | FormB | NAME | Edit1 | NOSUCH.TEXT | x | ONCLICK | Main.X | "
             "TEXT | kept | ] | "
             "} | x | { | Edit1.NoSuchStep.OnClick | Main.Lost | x | Edit1.OnChange | Main.Changed | x | } | "
             "x | { | }");
    ASSERT_NE(form, nullptr);
    auto* edit = dynamic_cast<e3::Te3_Edit*>(form->FindComponent("Edit1"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(form->GetCaption(), "Orders");
    EXPECT_EQ(edit->GetText(), "kept");
    EXPECT_FALSE(static_cast<bool>(edit->OnClick));
    EXPECT_TRUE(static_cast<bool>(edit->OnChange)) << "the binding after the lost one";
    // The skipped steps are not reported as client errors either.
    EXPECT_TRUE(ClientErrors().empty());

    // The same paths set and read directly, inside and outside an engine form.
    const struct {
        fw::TObject* object;
        const char* path;
    } cases[] = {
        {form, "NOSUCH"},         {form, "NOCHILD.TEXT"}, {form, "EDIT1"}, // a child takes no value
        {form, "CAPTION.LENGTH"}, {edit, "NOSUCH"},       {edit, "ONCLICK"},
        {edit, "TEXT.X"},         {form, "ACTIVE"}, // read-only
    };
    // Setting never throws, and reading a path that names nothing gives empty text; ACTIVE is
    // read-only, so the 1 does not land and it reads false.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_NO_THROW(Set(c.object, c.path, "1"));
        EXPECT_EQ(Get(c.object, c.path), c.path == std::string("ACTIVE") ? "false" : "");
    }
    // None of the writes above reached the edit's text, its OnClick or the caption.
    EXPECT_EQ(edit->GetText(), "kept");
    EXPECT_FALSE(static_cast<bool>(edit->OnClick));
    EXPECT_EQ(form->GetCaption(), "Orders");

    // Binding: an event the object does not publish is left alone; a name
    // the event list does not publish is still an error.
    EXPECT_NO_THROW(client::BindEventProperty("Te3_Edit", "OnCloseQuery", edit));
    EXPECT_THROW(client::BindEventProperty("Te3_Edit", "OnNoSuchEvent", edit), fw::EPropertyError);
    // The grid's OnCancelEdit has other arguments than the tree's, which the
    // event list serves: it is bound through an adapter and the form still loads.
    auto* grid = new e3::Te3_DLDrawGrid(form);
    // The grid is created with the form as its owner before its event is bound.
    EXPECT_NO_THROW(client::BindEventProperty("Te3_DLDrawGrid", "OnCancelEdit", grid));
    EXPECT_TRUE(static_cast<bool>(grid->OnCancelEdit));
}

TEST_F(EngineFormTest, AReplyEntryThatNamesNothingLeavesTheRestOfTheReply)
{
    client::Te3_ClientForm* form = NewForm("FormC");
    theClient->SetCurrentForm(form);
    auto* edit = new e3::Te3_Edit(form);
    edit->SetName("Edit1");
    edit->SetParent(form);
    // Reply entries are path and value pairs between ";" marks; the two that name nothing are
    // skipped and Edit1.Text still becomes after.
    ApplyLines("{ | ; | Edit1.NoSuchName | 1 | ; | FormC.Nothing.Text | 2 | ; | Edit1.Text | after | ; | }");
    EXPECT_EQ(edit->GetText(), "after");
    // An unknown event name, unlike an unknown step, throws EPropertyError, and the entry after it
    // is not applied, so the text stays after.
    EXPECT_THROW(ApplyLines("{ | ; | Edit1.OnNoSuchEvent | Main.X | ; | Edit1.Text | lost | ; | }"),
                 fw::EPropertyError);
    EXPECT_EQ(edit->GetText(), "after");
}

TEST_F(EngineFormTest, AutoScrollAndTheScrollBarsReachEveryChild)
{
    client::Te3_ClientForm* form = NewForm("FormS");
    form->SetClientWidth(200);
    form->SetClientHeight(100);
    auto* edit = new e3::Te3_Edit(form);
    edit->SetParent(form);
    form->Show();
    // The edit's widget sits in the client widget, the content that scrolls, not in the form's
    // window widget.
    EXPECT_EQ(edit->Widget()->parentWidget(), form->ClientWidget());
    EXPECT_EQ(Get(form, "AUTOSCROLL"), "true");
    EXPECT_EQ(Get(form, "HORZSCROLLBAR.VISIBLE"), "true");

    // The content grows to the children's far edges: 20+300 = 320 wide and 250+21 = 271 high, and
    // 271 becomes the vertical range.
    edit->SetBounds(20, 250, 300, 21);
    EXPECT_EQ(form->ClientWidget()->size(), QSize(320, 271));
    EXPECT_EQ(Get(form, "VERTSCROLLBAR.RANGE"), "271");
    Set(form, "VertScrollBar.Position", "50");
    EXPECT_EQ(Get(form, "VERTSCROLLBAR.POSITION"), "50");
    // Scrolling to 50 moves the content widget up by 50.
    EXPECT_EQ(form->ClientWidget()->y(), -50);

    Set(form, "AutoScroll", "0");
    // With AutoScroll off the content shrinks back to the 200 by 100 client size.
    EXPECT_EQ(form->ClientWidget()->size(), QSize(200, 100));
    // A range of its own ends AutoScroll, which would work it out again.
    Set(form, "AutoScroll", "1");
    Set(form, "HorzScrollBar.Range", "500");
    EXPECT_EQ(Get(form, "AUTOSCROLL"), "false");
    // The width comes from the range, while the height stays at the client height of 100.
    EXPECT_EQ(form->ClientWidget()->size(), QSize(500, 100));
    // The client widget's parent is the scroll area's viewport, so the area itself is one level
    // further up.
    auto* area = dynamic_cast<QScrollArea*>(form->ClientWidget()->parentWidget()->parentWidget());
    ASSERT_NE(area, nullptr);
    Set(form, "HorzScrollBar.Visible", "0");
    EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    Set(form, "HorzScrollBar.Increment", "16");
    EXPECT_EQ(area->horizontalScrollBar()->singleStep(), 16);

    // AutoSize fits the client area to the children.
    Set(form, "AutoScroll", "1");
    // With AutoScroll back on, AutoSize sets the client size to the children's extents found
    // above, 320 by 271.
    Set(form, "AutoSize", "1");
    EXPECT_EQ(form->ClientWidth(), 320);
    EXPECT_EQ(form->ClientHeight(), 271);
}

TEST_F(EngineFormTest, WindowMembersReachTheWindow)
{
    client::Te3_ClientForm* form = NewForm("FormW");
    auto* edit = new e3::Te3_Edit(form);
    edit->SetName("Edit1");
    edit->SetParent(form);

    // The border band leaves the client area smaller and the children inside it.
    const int32_t width = form->ClientWidth(), height = form->ClientHeight();
    // A band of 5 on each side takes 10 from both client dimensions, and the child at (0,0)
    // appears at (5,5) in the form.
    Set(form, "BorderWidth", "5");
    EXPECT_EQ(form->ClientWidth(), width - 10);
    EXPECT_EQ(form->ClientHeight(), height - 10);
    form->Show();
    EXPECT_EQ(edit->Widget()->mapTo(form->Widget(), QPoint(0, 0)), QPoint(5, 5));

    Set(form, "FormStyle", "fsStayOnTop");
    EXPECT_TRUE(form->Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    // Qt hides a widget when its window flags change, so the form must be visible again after the
    // stay-on-top flag is set.
    EXPECT_TRUE(form->Widget()->isVisible());
    // A set of only biSystemMenu keeps the close button, drops minimize and maximize, and leaves
    // the stay-on-top hint in place.
    Set(form, "BorderIcons", "[biSystemMenu]");
    EXPECT_EQ(Get(form, "BORDERICONS"), "biSystemMenu");
    const Qt::WindowFlags flags = form->Widget()->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);

    Set(form, "WindowState", "wsMaximized");
    EXPECT_TRUE(form->Widget()->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(Get(form, "WINDOWSTATE"), "wsMaximized");
    // A numeric state is accepted too: 0 reads back as wsNormal.
    Set(form, "WindowState", "0");
    EXPECT_EQ(Get(form, "WINDOWSTATE"), "wsNormal");

    // ActiveControl names the control that gets the focus.
    theClient->SetCurrentForm(form);
    // Qt gives focus only to a widget in the active window, and the focus arrives through the
    // event loop, hence setActiveWindow here and WaitFor below.
    QApplication::setActiveWindow(form->Widget());
    Set(form, "ActiveControl", "Edit1");
    ASSERT_TRUE(e3test::WaitFor([&] { return edit->LineEdit()->hasFocus(); })) << "no focus";
    EXPECT_EQ(form->GetActiveControl(), edit);
}

TEST_F(EngineFormTest, F1SendsTheHelpContextOfTheFocusedControlOrItsForm)
{
    // The form has help context 120, Edit1 none and Edit2 gets 33 below; the form's OnHelp is
    // bound to Main.Help.
    client::Te3_ClientForm* form =
        Load("desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormH | HELPCONTEXT | 120 | ] | "
             "[ | 1 | Te3_Edit | Parent | FormH | NAME | Edit1 | ] | "
             "[ | 1 | Te3_Edit | Parent | FormH | NAME | Edit2 | TOP | 40 | ] | "
             "} | x | { | FormH.OnHelp | Main.Help | x | } | x | { | }");
    ASSERT_NE(form, nullptr);
    auto* edit1 = dynamic_cast<e3::Te3_Edit*>(form->FindComponent("Edit1"));
    auto* edit2 = dynamic_cast<e3::Te3_Edit*>(form->FindComponent("Edit2"));
    ASSERT_TRUE(edit1 && edit2);
    edit2->SetHelpContext(33);
    form->Show();
    QApplication::setActiveWindow(form->Widget());
    // F1 on Edit1 sends the form's 120, on Edit2 its own 33.
    for (auto* edit : {edit1, edit2}) {
        edit->LineEdit()->setFocus();
        ASSERT_TRUE(e3test::WaitFor([&] { return edit->LineEdit()->hasFocus(); })) << "no focus";
        QTest::keyClick(edit->LineEdit(), Qt::Key_F1);
    }
    // Shift+F1 is no help request.
    QTest::keyClick(edit2->LineEdit(), Qt::Key_F1, Qt::ShiftModifier);
    // Help goes out as Client.OnHelp with Sender Client and the context, not under the bound
    // Main.Help, and Shift+F1 adds nothing.
    EXPECT_EQ(Sent(),
              (std::vector<std::string> {"Client.OnHelp: { | ; | Sender | Client | ; | Context | 120 | ; | } | ",
                                         "Client.OnHelp: { | ; | Sender | Client | ; | Context | 33 | ; | } | "}));
}

TEST_F(EngineFormTest, PaintingSendsOnPaintOnceForARunOfPaints)
{
    client::Te3_ClientForm* form = Load("desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormP | ] | "
                                        "} | x | { | FormP.OnPaint | Main.Paint | x | } | x | { | }");
    ASSERT_NE(form, nullptr);
    form->Show();
    // Two repaints, of the window widget and of its client widget, make one run.
    form->Widget()->repaint();
    form->ClientWidget()->repaint();
    ASSERT_TRUE(e3test::WaitFor([&] { return !Sent().empty(); })) << "nothing was sent";
    // Letting pending events run after the first send gives any second OnPaint the chance to
    // arrive before the list is compared.
    QCoreApplication::processEvents();
    // One request, under the bound name Main.Paint with Sender FormP.
    EXPECT_EQ(Sent(), (std::vector<std::string> {"Main.Paint: { | ; | Sender | FormP | ; | } | "}));
}

} // namespace
