// The tree view's, the check list box's and the navigation bar's events bound by name to the real
// event list, as a form description binds them, and the engine's answers.
#include "ClientFixture.h"
#include "client/road/EventList.h"
#include "client/forms/FormReader.h"
#include "e3/ControlClasses.h"
#include "e3/bars/NavigationBar.h"
#include "e3/grids/DLDrawGrid.h"
#include "e3/menus/Menus.h"
#include "e3/lists/CheckListBox.h"
#include "e3/trees/TreeView.h"
#include "u3/Exceptions.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

namespace {

using namespace e3test;

// Publishes OnClick with arguments that no notification can stand for.
class TOddClick : public fw::TComponent {
    // OnClick takes a QImage, a shape the event list's OnClick does not have, so binding it by
    // name finds no adapter.
    FW_CLASS()
public:
    using fw::TComponent::TComponent;
    std::function<void(fw::TObject*, const QImage&)> OnClick;
};

// Describes the handler by its std::function type; that signature is what sets this OnClick apart
// from the event list's.
const fw::TEventType OddClickEventType {"TOddClickEvent", typeid(std::function<void(fw::TObject*, const QImage&)>)};

// Publishes the single OnClick event under TComponent's class info, so a binding by name finds the
// field; the static local is built once, on the first call.
const fw::TClassInfo& TOddClick::StaticClass()
{
    static const fw::TClassInfo info {
        "TOddClick", &fw::TComponent::StaticClass(),
        fw::TRows<TOddClick> {fw::prop::Event("OnClick", OddClickEventType, &TOddClick::OnClick)}};
    return info;
}

class TreeEventsTest : public ClientFixture {
protected:
    // The event list is made and registered before the form exists; the form is named FormMain, so
    // every EventMap key below starts with "FormMain.".
    void SetUp() override
    {
        ClientFixture::SetUp();
        list = std::make_unique<client::TEventList>(nullptr);
        client::SetEventListObject(list.get());
        form = new client::Te3_ClientForm(theClient.get());
        form->SetName("FormMain");
        theClient->SetCurrentForm(form);
    }

    void TearDown() override
    {
        // The list is released only after the fixture's own teardown has run.
        ClientFixture::TearDown();
        list.reset();
    }

    // The body of every request as one line.
    std::vector<std::string> Requests() const
    {
        // Each ExecuteEvent call becomes "name:" followed by the body's CRLF-separated pieces,
        // each after a space. For example "{\r\n;\r\nSender\r\ntvFolders\r\n" gives "Main.X: { ;
        // Sender tvFolders". A trailing CRLF moves start to the body's size, so no empty piece is
        // added; an empty body leaves just "name:".
        std::vector<std::string> out;
        for (const auto& call : engine->CallsOf("ExecuteEvent")) {
            std::string text = call.args.at(3) + ":";
            const std::string& body = call.args.at(4);
            size_t start = 0;
            while (start < body.size()) {
                size_t end = body.find("\r\n", start);
                if (end == std::string::npos)
                    end = body.size();
                text += " " + body.substr(start, end - start);
                start = end + 2;
            }
            out.push_back(text);
        }
        return out;
    }

    std::unique_ptr<client::TEventList> list;
    client::Te3_ClientForm* form = nullptr;
};

TEST_F(TreeEventsTest, NodeEventsSendTheNodeIdAfterTheirVarArguments)
{
    auto* tree = new e3::Te3_TreeView(form);
    tree->SetName("tvFolders");
    tree->SetParent(form);
    // Each event is bound by its published name, then its form-qualified name is mapped to the
    // engine's Main.<event>.
    for (const char* event :
         {"OnCollapsing", "OnExpanding", "OnExpanded", "OnChangingNode", "OnChangeNode", "OnEditedNode"}) {
        client::BindEventProperty("Te3_TreeView", event, tree);
        form->EventMap.Add(std::string("FormMain.tvFolders.") + event, std::string("Main.") + event);
    }
    // Node 10 is the one whose expanding and collapsing the steps below watch; node 11 is the one
    // selected and edited.
    tree->ActAddChild("0<|>10<|>Inbox<|>");
    tree->ActAddChild("10<|>11<|>Old<|>");

    // A queued reply answers one request only: the first full expand gets AllowExpansion 0 and is
    // refused. The second has no reply, so the 1 the client sent stands. Only node 10 raises
    // OnExpanding, as the request list shows.
    engine->QueueReply("Main.OnExpanding", Lines("{ | ; | AllowExpansion | 0 | ; | }"));
    tree->ActFullExpand("");
    EXPECT_FALSE(tree->FindNode(10)->isExpanded());
    tree->ActFullExpand(""); // no result: the expansion goes ahead
    EXPECT_TRUE(tree->FindNode(10)->isExpanded());

    // The refused collapse leaves node 10 expanded; no OnCollapsed is bound, so nothing follows
    // it.
    engine->QueueReply("Main.OnCollapsing", Lines("{ | ; | AllowCollapse | 0 | ; | }"));
    tree->ActFullCollapse("");
    EXPECT_TRUE(tree->FindNode(10)->isExpanded());

    // A refused change leaves nothing selected. The repeated select, with no reply queued, goes
    // through and also raises OnChangeNode.
    engine->QueueReply("Main.OnChangingNode", Lines("{ | ; | AllowChange | 0 | ; | }"));
    tree->ActSelectNode("11");
    EXPECT_EQ(tree->Selected(), nullptr);
    tree->ActSelectNode("11");
    EXPECT_EQ(tree->Selected(), tree->FindNode(11));

    // The handler is called directly with the text by reference: "Older" goes out and the engine's
    // Text answer replaces it.
    engine->QueueReply("Main.OnEditedNode", Lines("{ | ; | Text | Archive | ; | }"));
    std::string text = "Older";
    tree->OnEditedNode(tree, 11, text);
    EXPECT_EQ(text, "Archive");

    // Each request lists Sender, then the event's own arguments, then ID last. A refused
    // before-event sends no after-event, so there is one OnExpanded for two OnExpanding.
    EXPECT_EQ(Requests(),
              (std::vector<std::string> {
                  "Main.OnExpanding: { ; Sender tvFolders ; AllowExpansion 1 ; ID 10 ; }",
                  "Main.OnExpanding: { ; Sender tvFolders ; AllowExpansion 1 ; ID 10 ; }",
                  "Main.OnExpanded: { ; Sender tvFolders ; ID 10 ; }",
                  "Main.OnCollapsing: { ; Sender tvFolders ; AllowCollapse 1 ; ID 10 ; }",
                  "Main.OnChangingNode: { ; Sender tvFolders ; AllowChange 1 ; ID 11 ; }",
                  "Main.OnChangingNode: { ; Sender tvFolders ; AllowChange 1 ; ID 11 ; }",
                  "Main.OnChangeNode: { ; Sender tvFolders ; ID 11 ; }",
                  "Main.OnEditedNode: { ; Sender tvFolders ; Text Older ; ID 11 ; }",
              }));
}

TEST_F(TreeEventsTest, AnEditedTextComesBackAsTheEngineAnswers)
{
    auto* tree = new e3::Te3_TreeView(form);
    tree->SetName("tvFolders");
    tree->SetParent(form);
    client::BindEventProperty("Te3_TreeView", "OnEditedNode", tree);
    form->EventMap.Add("FormMain.tvFolders.OnEditedNode", "Main.Renamed");
    tree->ActAddChild("0<|>10<|>Inbox<|>");
    // The form must be shown and exposed before the node editor can open; the waits are long so
    // that a slow display does not fail the test.
    tree->ActPreventEmpty("1");

    engine->QueueReply("Main.Renamed", Lines("{ | ; | Text | Archive | ; | }"));
    tree->SetBounds(0, 0, 200, 200);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget(), 30000));
    tree->ActEditText("10");
    auto* editor = qobject_cast<QLineEdit*>(tree->NodeEditor());
    ASSERT_NE(editor, nullptr);
    // The request below carries "Old mail", so leading, trailing and repeated spaces are gone
    // before the event is sent.
    editor->setText("  Old   mail ");
    QTest::keyClick(editor, Qt::Key_Return);
    // Return ends the edit; the wait gives the edit and the event's round trip time to finish.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tree->IsEditing(); }, 20000));
    // The node shows the engine's answer, not what was typed.
    EXPECT_EQ(tree->FindNode(10)->text(0).toStdString(), "Archive");
    EXPECT_EQ(Requests(),
              (std::vector<std::string> {
                  "Main.Renamed: { ; Sender tvFolders ; Text Old mail ; ID 10 ; }",
              }));
}

TEST_F(TreeEventsTest, OnlyTheUsersToggleSendsOnClickCheck)
{
    auto* box = new e3::Te3_CheckListBox(form);
    box->SetName("clbOptions");
    box->SetParent(form);
    client::BindEventProperty("Te3_CheckListBox", "OnClickCheck", box);
    form->EventMap.Add("FormMain.clbOptions.OnClickCheck", "Main.Checked");
    // EventParams makes the request carry the box's CheckedItems along with Sender.
    form->EventParams.Add("Main.Checked", "clbOptions.CheckedItems");
    box->AddStringId("3<|>Fast");
    box->AddStringId("4<|>Cheap");

    // Checks set through property paths send nothing; only the toggle below sends OnClickCheck.
    client::SetPropertyByPath(box, "_CheckedItems", "Te3_CheckListBox", "0");
    client::SetPropertyByPath(box, "CheckedItems", "Te3_CheckListBox", "4");
    box->SetItemIndex(0);
    // After the toggle item 0 (id 3) is checked beside id 4, so the parameter reads "3, 4".
    box->ToggleItem(0);
    EXPECT_EQ(Requests(),
              (std::vector<std::string> {
                  "Main.Checked: { ; Sender clbOptions ; clbOptions.CheckedItems 3, 4 ; }",
              }));
}

TEST_F(TreeEventsTest, TheNavigationBarSendsGroupAndButton)
{
    auto* bar = new e3::Te3_NavigationBar(form);
    bar->SetName("nbMain");
    bar->SetParent(form);
    client::BindEventProperty("Te3_NavigationBar", "OnClickLookBar", bar);
    form->EventMap.Add("FormMain.nbMain.OnClickLookBar", "Main.Navigate");
    // _AddButton and _ClickLookBar are set like properties; only the click sends a request.
    client::SetPropertyByPath(bar, "Style", "Te3_NavigationBar", "lbsButtonsPane");
    client::SetPropertyByPath(bar, "_AddButton", "Te3_NavigationBar", "Files<|>0");
    client::SetPropertyByPath(bar, "_AddButton", "Te3_NavigationBar", "Fees<|>0");
    client::SetPropertyByPath(bar, "_ClickLookBar", "Te3_NavigationBar", "1");
    // "[i]" reaches a group's header.
    client::SetPropertyByPath(form, "nbMain[1].MainButton.Caption", "Te3_ClientForm", "Fees due");
    EXPECT_EQ(bar->GetItem(1)->GetMainButton()->GetText(), "Fees due");
    // An index past the last group reads back empty, but writing through it throws EListError.
    EXPECT_EQ(client::GetPropertyText("Te3_ClientForm", "nbMain[0].MainButton.Caption", form), "Files");
    EXPECT_EQ(client::GetPropertyText("Te3_ClientForm", "nbMain[5].MainButton.Caption", form), "");
    EXPECT_THROW(client::SetPropertyByPath(form, "nbMain[5].MainButton.Caption", "Te3_ClientForm", "x"),
                 u3::EListError);
    // The caption writes send nothing; the single request comes from _ClickLookBar, with ExpButton
    // -1.
    EXPECT_EQ(Requests(),
              (std::vector<std::string> {
                  "Main.Navigate: { ; Sender nbMain ; Button 1 ; ExpButton -1 ; }",
              }));
}

TEST_F(TreeEventsTest, TheTreesFrameworkNamesSendTheNodeEventsUnderTheNameBound)
{
    auto* tree = new e3::Te3_TreeView(form);
    tree->SetName("Tree2");
    tree->SetParent(form);
    tree->ActAddChild("0<|>10<|>Inbox<|>");
    tree->ActAddChild("0<|>11<|>Sent<|>");
    // The tree's framework names OnChange and OnChanging are bound as its node events; the
    // engine's names go out in the requests, and the map keeps the form-qualified name.
    ApplyLines("{ | ; | Tree2.OnChange | Main.TreeChanged | ; | Tree2.OnChanging | Main.TreeChanging | ; | }");
    EXPECT_TRUE(form->EventMap.Contains("FormMain.Tree2.OnChange"));

    engine->QueueReply("Main.TreeChanging", Lines("{ | ; | AllowChange | 0 | ; | }"));
    tree->ActSelectNode("11");
    EXPECT_EQ(tree->Selected(), nullptr) << "the engine refused the change";
    // Node 10 has no queued reply, so the change goes through and OnChange follows with the same
    // ID.
    tree->ActSelectNode("10");
    EXPECT_EQ(tree->Selected(), tree->FindNode(10));
    EXPECT_EQ(Requests(),
              (std::vector<std::string> {
                  "Main.TreeChanging: { ; Sender Tree2 ; AllowChange 1 ; ID 11 ; }",
                  "Main.TreeChanging: { ; Sender Tree2 ; AllowChange 1 ; ID 10 ; }",
                  "Main.TreeChanged: { ; Sender Tree2 ; ID 10 ; }",
              }));
    EXPECT_TRUE(ClientErrors().empty());
}

TEST_F(TreeEventsTest, EventsOfAnotherShapeGoOutWithTheirSender)
{
    auto* menu = new e3::Te3_MainMenu(form);
    menu->SetName("Menu1");
    auto* grid = new e3::Te3_DLDrawGrid(form);
    grid->SetName("Grid1");
    grid->SetParent(form);
    ApplyLines("{ | ; | Menu1.OnChange | Main.MenuChanged | ; | Grid1.OnCancelEdit | Main.EditCancelled | ; | }");
    ASSERT_TRUE(static_cast<bool>(menu->OnChange));
    ASSERT_TRUE(static_cast<bool>(grid->OnCancelEdit));
    // Only Sender goes out; the item and flag passed here do not appear in the request.
    menu->OnChange(menu, nullptr, true);
    grid->OnCancelEdit(grid);
    EXPECT_EQ(Requests(),
              (std::vector<std::string> {
                  "Main.MenuChanged: { ; Sender Menu1 ; }",
                  "Main.EditCancelled: { ; Sender Grid1 ; }",
              }));
    EXPECT_TRUE(ClientErrors().empty());
}

TEST_F(TreeEventsTest, ABindingNoAdapterFitsIsToldToTheEngine)
{
    auto* odd = new TOddClick(form);
    odd->SetName("Odd1");
    ApplyLines("{ | ; | Odd1.OnClick | Main.Clicked | ; | }");
    // The handler stays unset, and the engine is told why through the client's errors.
    EXPECT_FALSE(static_cast<bool>(odd->OnClick));
    EXPECT_EQ(
        ClientErrors(),
        (std::vector<std::string> {"Event Odd1.OnClick is not bound: the event list's OnClick has other arguments"}));
}

// Every event a class the engine creates publishes under a name of the event
// list can be bound.
TEST_F(TreeEventsTest, EveryPublishedEventOfTheListsNamesBinds)
{
    // The form and frame classes are added because they publish events but are not in the control
    // list.
    std::vector<const fw::TClassInfo*> classes = e3::ControlClasses();
    classes.push_back(&client::Te3_ClientForm::StaticClass());
    classes.push_back(&client::Te3_ClientFrame::StaticClass());
    int checked = 0;
    for (const fw::TClassInfo* c : classes) {
        for (const fw::TPropInfo* p : c->AllProperties()) {
            // Only writable event properties with an event type, whose name the event list's class
            // also publishes, are checked; each must get an adapter for its own type.
            if (p->kind != fw::TypeKind::Method || !p->IsWritable() || !p->eventType ||
                !list->ClassType().FindProperty(p->name))
                continue;
            ++checked;
            EXPECT_TRUE(list->HandlerFor(p->name, *p->eventType).has_value()) << c->Name() << "." << p->name;
        }
    }
    // Guards against the filter above skipping almost everything and passing on an empty loop.
    EXPECT_GT(checked, 100);
}

} // namespace
