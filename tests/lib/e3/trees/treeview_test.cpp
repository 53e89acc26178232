/*
 * Exercises Te3_TreeView mostly the way the engine drives it: each action is a named text property
 * written through Act, and the test checks the widget's items, selection, events and drawing.
 * TreeFixture routes every change, expand and collapse event into an "Event id" log and answers
 * the asking events from one refuse flag. Its Build makes the five-node tree the tests share, and
 * Show maps the widget for tests that click, type or grab pixels. Outline flattens any tree into a
 * pre-order string so whole structures compare in one expectation. Tests that install an engine
 * image source reset it to nullptr before they end, because the installed lambda captures locals
 * of that test.
 */
#include "../TestContainer.h"
#include "e3/common/EngineImages.h"
#include "e3/trees/TreeView.h"
#include "u3/Exceptions.h"
#include "u3/StrLib.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using e3::Te3_TreeView;
using e3test::OrdinalByName;
using e3test::ReadByName;
using e3test::TextByName;
using e3test::WriteByName;

// The tree carries out an action when its named property is written, so sending an action is a
// single text write.
void Act(Te3_TreeView& tree, const std::string& action, const std::string& value)
{
    WriteByName(tree, action, value);
}

std::string TextOf(const QTreeWidgetItem* node)
{
    // A null node becomes "(none)", so expectations about a missing node or an empty selection
    // compare as text instead of dereferencing null.
    return node ? node->text(0).toStdString() : "(none)";
}

// The tree as "text(id)" in pre-order, children in brackets.
std::string Outline(const QTreeWidgetItem* node)
{
    std::string out;
    // Siblings are joined by one space, and each subtree is recursed into brackets: Build's tree
    // gives "Fruit(1)[Apple(2) Pear(3)[Nashi(4)]] Nuts(5)".
    for (int i = 0; i < node->childCount(); ++i) {
        const QTreeWidgetItem* c = node->child(i);
        if (!out.empty())
            out += ' ';
        out += TextOf(c) + "(" + std::to_string(Te3_TreeView::NodeId(c)) + ")";
        if (c->childCount() > 0)
            out += "[" + Outline(c) + "]";
    }
    return out;
}

std::string Outline(const Te3_TreeView& tree)
{
    // Top-level items hang under the invisible root, so an empty tree yields "".
    return Outline(tree.Tree()->invisibleRootItem());
}

// The events of the tree as "Event id" lines; a refusal list answers the
// events that may refuse.
class TreeFixture : public testing::Test {
protected:
    void SetUp() override
    {
        // Mouse, key and paint tests need real row rectangles, so the widget gets a size before
        // any node exists.
        tree.SetBounds(0, 0, 300, 300);
        tree.OnChangeNode = [this](fw::TObject*, int32_t id) { Log("Change", id); };
        tree.OnChangingNode = [this](fw::TObject*, int32_t id, bool& allow) {
            Log("Changing", id);
            // Every asking handler logs first and then answers, so a refused request still appears
            // in the log. A single flag refuses selection, expanding and collapsing together.
            allow = !refuse;
        };
        tree.OnExpanding = [this](fw::TObject*, int32_t id, bool& allow) {
            Log("Expanding", id);
            allow = !refuse;
        };
        tree.OnExpanded = [this](fw::TObject*, int32_t id) { Log("Expanded", id); };
        tree.OnCollapsing = [this](fw::TObject*, int32_t id, bool& allow) {
            Log("Collapsing", id);
            allow = !refuse;
        };
        tree.OnCollapsed = [this](fw::TObject*, int32_t id) { Log("Collapsed", id); };
    }

    // Each entry is the event name and the node id, for example "Changing 3".
    void Log(const char* event, int32_t id) { events.push_back(std::string(event) + " " + std::to_string(id)); }

    // Fruit(1) [Apple(2) Pear(3) [Nashi(4)]] Nuts(5)
    void Build()
    {
        // The fields are parent id, new id, text and picture. Parent 0 here and -1 for Nuts both
        // give a top-level node, as the outline above shows.
        Act(tree, "_AddChild", "0<|>1<|>Fruit<|>");
        Act(tree, "_AddChild", "1<|>2<|>Apple<|>");
        Act(tree, "_AddChild", "1<|>3<|>Pear<|>");
        Act(tree, "_AddChild", "3<|>4<|>Nashi<|>");
        Act(tree, "_AddChild", "-1<|>5<|>Nuts<|>");
    }

    void Show()
    {
        // Only tests that need painting, focus or input call this. Model-only checks run on a
        // hidden widget.
        tree.Widget()->show();
        // A failed wait ends only this helper, not the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.Widget(), 30000));
    }

    // The tree is made with no owner, and each test gets a fresh fixture and so a fresh tree.
    Te3_TreeView tree {nullptr};
    // Tests clear the log between phases so each expectation covers one step.
    std::vector<std::string> events;
    bool refuse = false;
};

TEST_F(TreeFixture, SetFocusIsATextActionWhoseValueIsIgnored)
{
    // Every action of the tree takes a text: the engine may write any value.
    const fw::TPropInfo* p = tree.ClassType().FindProperty("_SetFocus");
    // The action is looked up by name in the class's property table, and its kind must be text.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, fw::TypeKind::String);
    Show();
    // An empty value, a number and arbitrary text all give the same result.
    for (const char* value : {"", "0", "anything"}) {
        // Focus is cleared before each pass, so the later check proves that this write set it.
        tree.Tree()->clearFocus();
        ASSERT_FALSE(tree.Tree()->hasFocus());
        Act(tree, "_SetFocus", value);
        EXPECT_TRUE(tree.Tree()->hasFocus()) << value;
    }
}

TEST_F(TreeFixture, AnIdNamesItsFirstNodeInPreOrder)
{
    // Added last, Beta comes first in pre-order among the nodes with id 2.
    Act(tree, "_AddChild", "0<|>1<|>Root<|>");
    Act(tree, "_AddChild", "0<|>2<|>Gamma<|>");
    Act(tree, "_AddChild", "1<|>2<|>Beta<|>");
    // Ids need not be unique: both nodes keep id 2, and the lookup picks by position, not by age.
    EXPECT_EQ(Outline(tree), "Root(1)[Beta(2)] Gamma(2)");
    EXPECT_EQ(TextOf(tree.FindNode(2)), "Beta");

    // The text change reaches Beta, the first id-2 node in pre-order, and leaves Gamma alone.
    Act(tree, "_SetNodeText", "2<|>Beta2");
    // The new child also goes under Beta2, so parent lookup follows the same first-in-pre-order
    // rule.
    Act(tree, "_AddChild", "2<|>3<|>Under<|>");
    EXPECT_EQ(Outline(tree), "Root(1)[Beta2(2)[Under(3)]] Gamma(2)");

    // Once the first goes, the id names the next one.
    Act(tree, "_Delete", "2");
    // The delete removes Beta2 together with its child Under, which is why id 3 no longer
    // resolves.
    EXPECT_EQ(Outline(tree), "Root(1) Gamma(2)");
    EXPECT_EQ(tree.FindNode(3), nullptr);
    EXPECT_EQ(TextOf(tree.FindNode(2)), "Gamma");

    // Sorting changes which one is first.
    Act(tree, "_AddChild", "0<|>2<|>Alpha<|>");
    // Alpha is appended after Gamma at the top level, so Gamma still comes first.
    EXPECT_EQ(TextOf(tree.FindNode(2)), "Gamma");
    // An empty order list sorts every level by text: Alpha, Gamma, Root.
    Act(tree, "_SortFolders", "");
    EXPECT_EQ(Outline(tree), "Alpha(2) Gamma(2) Root(1)");
    EXPECT_EQ(TextOf(tree.FindNode(2)), "Alpha");

    // Clearing removes every node, so no id resolves any more.
    Act(tree, "_Clear", "");
    EXPECT_EQ(tree.FindNode(2), nullptr);
    EXPECT_EQ(tree.Tree()->topLevelItemCount(), 0);
}

TEST_F(TreeFixture, IdFieldsThatAreNoNumber)
{
    Build();
    // Raises marks the actions whose id fields must convert and throw u3::EConvertError.
    // _SetNodeText and _Image with a bad id, and well-formed but unknown ids such as 77, pass
    // quietly.
    const struct {
        const char* action;
        const char* value;
        bool raises;
    } cases[] = {
        {"_AddChild", "x<|>9<|>Bad<|>", true},
        {"_AddChild", "1<|>y<|>Bad<|>", true},
        {"_SelectNode", "z", true},
        {"_Delete", "z", true},
        {"_EditText", "z", true},
        {"_SetNodeText", "z<|>Bad", false},
        {"_Image", "z<|>pic", false},
        {"_Delete", "77", false},
        {"_SelectNode", "77", false},
    };
    // One outline taken before all cases lets each case prove that it left the tree as it was,
    // whether it threw or not.
    const std::string before = Outline(tree);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.value);
        if (c.raises)
            EXPECT_THROW(Act(tree, c.action, c.value), u3::EConvertError);
        else
            EXPECT_NO_THROW(Act(tree, c.action, c.value));
        EXPECT_EQ(Outline(tree), before);
    }
    // Not even selecting the unknown id 77 asks for or reports a selection change.
    EXPECT_TRUE(events.empty());
}

// The fields of _AddChild are cut apart as every multi-field value is,
// partial separators and missing fields included.
TEST(TreeViewFields, AddChildReadsItsFieldsAsTheFieldRuleCutsThem)
{
    // The source records each requested name and returns a null image, so no picture is ever
    // stored. That is why every node's image index stays -1.
    std::vector<std::string> asked;
    e3::SetEngineImageSource([&](const std::string& name) {
        asked.push_back(name);
        return QImage();
    });
    Te3_TreeView tree(nullptr);
    const char* values[] = {
        "0<|>1<|>a<<|>b<|>",         // "<" just before a separator hides it
        "0<|>2<|>x<|y<|>",           // a partial separator inside a field
        "0<|>3<|>tail<|",            // a value that ends inside a partial separator
        "0<|>4",                     // no text, no picture
        "0<|>5<|>with<|>pic<|>more", // fields past the picture are ignored
        " 0 <|> 6 <|> Spaced <|>",   // ids may carry blanks
        "0<|>7<|><|><<|>",           // an empty text, a picture name "<"
        "0<|>8<|>",                  // an empty last field
    };
    for (const char* value : values) {
        SCOPED_TRACE(value);
        asked.clear();
        Act(tree, "_AddChild", value);
        // Expected values are cut with the same u3::ValueFieldDef the field rule uses, so id, text
        // and picture follow the rule instead of being written by hand. Field 1 is the id.
        const int32_t id = std::stoi(u3::ValueFieldDef(value, 1, ""));
        const QTreeWidgetItem* node = tree.FindNode(id);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->text(0).toStdString(), u3::ValueFieldDef(value, 2, ""));
        // Every value's parent field is 0, so all nodes are top level.
        EXPECT_EQ(node->parent(), nullptr);
        const std::string picture = u3::ValueFieldDef(value, 3, "");
        // A blank or missing picture field requests nothing. Otherwise the name is requested
        // exactly as cut, without trimming.
        EXPECT_EQ(asked, u3::Trim(picture).empty() ? std::vector<std::string> {} : std::vector<std::string> {picture});
        EXPECT_EQ(Te3_TreeView::NodeImage(node), -1);
    }
    // Eight values give eight top-level nodes, including those with odd separators.
    EXPECT_EQ(tree.Tree()->topLevelItemCount(), 8);
    // The lambda captures the local vector by reference, so it must not stay installed past this
    // test.
    e3::SetEngineImageSource(nullptr);
}

// A node's id and picture are read and changed through the item's roles;
// a new picture makes the view draw the node again.
TEST(TreeViewPictures, ANewPictureIsReportedToTheView)
{
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    e3::SetEngineImageSource([&](const std::string& name) { return name == "red" ? red : QImage(); });
    Te3_TreeView tree(nullptr);
    Act(tree, "_AddChild", "0<|>1<|>One<|>");
    Act(tree, "_AddChild", "1<|>2<|>Two<|>");
    QTreeWidgetItem* two = tree.FindNode(2);
    ASSERT_NE(two, nullptr);
    QAbstractItemModel* model = tree.Tree()->model();
    // Two is row 0 under the top-level row 0. This is the index the view must be told about.
    const QModelIndex index = tree.Tree()->model()->index(0, 0, model->index(0, 0));
    std::vector<QModelIndex> changed;
    // Only the first index of each change is kept, because a single node's change is expected.
    QObject::connect(model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex&) { changed.push_back(from); });

    Act(tree, "_Image", "2<|>red");
    // The first picture stored gets image index 0.
    EXPECT_EQ(Te3_TreeView::NodeImage(two), 0);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], index);
    Act(tree, "_Image", "2<|>red"); // no change, nothing to draw again
    EXPECT_EQ(changed.size(), 1u);
    // "none" yields a null image, so the picture is cleared back to -1. That is a real change and
    // is signalled again.
    Act(tree, "_Image", "2<|>none");
    EXPECT_EQ(Te3_TreeView::NodeImage(two), -1);
    EXPECT_EQ(changed.size(), 2u);
    // Changing the picture leaves the id role intact, and Fruit, which never had a picture, stays
    // at -1.
    EXPECT_EQ(Te3_TreeView::NodeId(two), 2);
    EXPECT_EQ(Te3_TreeView::NodeImage(tree.FindNode(1)), -1);
    e3::SetEngineImageSource(nullptr);
}

TEST_F(TreeFixture, TheEngineMayRefuseASelectionChange)
{
    Build();
    Show();
    Act(tree, "_SelectNode", "3");
    Act(tree, "_SelectNode", "3");
    // The first selection asks and then reports. Selecting the already selected node reports
    // Change again without asking Changing.
    EXPECT_EQ(events, (std::vector<std::string> {"Changing 3", "Change 3", "Change 3"}));
    events.clear();

    refuse = true;
    // Refused from the engine, a click and a key alike: each is asked once and none moves the
    // selection.
    Act(tree, "_SelectNode", "5");
    QTreeWidget* view = tree.Tree();
    const QRect nuts = view->visualItemRect(tree.FindNode(5));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, nuts.center());
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Up); // to Fruit: Pear is inside it, collapsed
    // Pear was selected at the start of this phase and survives all three refusals.
    EXPECT_EQ(TextOf(tree.Selected()), "Pear");
    EXPECT_EQ(events, (std::vector<std::string> {"Changing 5", "Changing 5", "Changing 1"}));
    events.clear();

    refuse = false;
    // The rectangle is reused because neither the layout nor the expansion changed while the
    // selection was refused.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, nuts.center());
    EXPECT_EQ(TextOf(tree.Selected()), "Nuts");
    EXPECT_EQ(events, (std::vector<std::string> {"Changing 5", "Change 5"}));
    events.clear();

    // Deleting the selected node and clearing report nothing.
    Act(tree, "_Delete", "");
    EXPECT_EQ(tree.Selected(), nullptr);
    Act(tree, "_SelectNode", "2");
    // The log is cleared so that only the reports made by _Clear are checked.
    events.clear();
    Act(tree, "_Clear", "");
    EXPECT_TRUE(events.empty());
}

TEST_F(TreeFixture, ExpandingAndCollapsingAskTheEngine)
{
    Build();
    Act(tree, "_FullExpand", "");
    // Only nodes with children are expanded, in pre-order: Fruit, then Pear. Apple, Nashi and Nuts
    // are skipped.
    EXPECT_EQ(events, (std::vector<std::string> {"Expanding 1", "Expanded 1", "Expanding 3", "Expanded 3"}));
    EXPECT_TRUE(tree.FindNode(3)->isExpanded());
    events.clear();

    // With collapsing switched off, the handler is still asked and logged, but no node closes and
    // no Collapsed follows, even though the handler allows it.
    Act(tree, "_CanCollapse", "0");
    Act(tree, "_FullCollapse", "");
    EXPECT_TRUE(tree.FindNode(1)->isExpanded());
    EXPECT_TRUE(tree.FindNode(3)->isExpanded());
    EXPECT_EQ(events, (std::vector<std::string> {"Collapsing 1", "Collapsing 3"}));
    events.clear();

    Act(tree, "_CanCollapse", "1");
    refuse = true;
    // Collapsing is permitted again, but the handler now refuses, so Fruit stays open.
    Act(tree, "_FullCollapse", "");
    EXPECT_TRUE(tree.FindNode(1)->isExpanded());
    refuse = false;
    Show();
    // The user's click on the arrow and the keyboard go the same way.
    QTreeWidget* view = tree.Tree();
    const QRect fruit = view->visualItemRect(tree.FindNode(1));
    events.clear();
    // Half an indentation left of the row is the branch column, where the expand button is drawn.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(fruit.left() - view->indentation() / 2, fruit.center().y()));
    EXPECT_FALSE(tree.FindNode(1)->isExpanded());
    EXPECT_EQ(events, (std::vector<std::string> {"Collapsing 1", "Collapsed 1"}));
    events.clear();
    Act(tree, "_SelectNode", "1");
    view->setFocus();
    refuse = true;
    // The refused Right key is still logged as Expanding, but the node stays closed.
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_FALSE(tree.FindNode(1)->isExpanded());
    refuse = false;
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_TRUE(tree.FindNode(1)->isExpanded());
    // Selecting Fruit gives Changing and Change. Then the two Right presses give one Expanding
    // each, and only the allowed one gives Expanded.
    EXPECT_EQ(events,
              (std::vector<std::string> {"Changing 1", "Change 1", "Expanding 1", "Expanding 1", "Expanded 1"}));
}

// A fold that hides the selected node moves the selection to the folded
// node, as the engine allows; the move itself opens and closes nothing.
TEST_F(TreeFixture, AFoldHidingTheSelectionSelectsTheFoldedNode)
{
    // Each case starts from a fully expanded fresh tree with the given node selected. It then
    // folds Fruit directly or through _FullCollapse, and checks the log and the final selection.
    const struct {
        const char* how;
        const char* selected;
        bool autoExpand;
        bool refuseChange;
        std::vector<std::string> events;
        const char* after;
    } cases[] = {
        {"fold", "4", false, false, {"Collapsing 1", "Collapsed 1", "Changing 1", "Change 1"}, "Fruit"},
        {"fold", "4", true, false, {"Collapsing 1", "Collapsed 1", "Changing 1", "Change 1"}, "Fruit"},
        {"fold", "4", false, true, {"Collapsing 1", "Collapsed 1", "Changing 1"}, "Nashi"},
        {"fold", "5", false, false, {"Collapsing 1", "Collapsed 1"}, "Nuts"},
        {"_FullCollapse",
         "4",
         false,
         false,
         {"Collapsing 1", "Collapsed 1", "Changing 1", "Change 1", "Collapsing 3", "Collapsed 3"},
         "Fruit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.how << " with " << c.selected << " selected, AutoExpand " << c.autoExpand
                                        << ", change refused " << c.refuseChange);
        Act(tree, "_Clear", "");
        Build();
        Act(tree, "_FullExpand", "");
        Act(tree, "_SelectNode", c.selected);
        WriteByName(tree, "AutoExpand", int64_t {c.autoExpand});
        // The fixture's handler is kept so the wrapper can still log through it while forcing a
        // refusal. It is restored before the next case.
        const auto allow = tree.OnChangingNode;
        if (c.refuseChange)
            tree.OnChangingNode = [&](fw::TObject* sender, int32_t id, bool& ok) {
                allow(sender, id, ok);
                ok = false;
            };
        events.clear();
        if (std::string(c.how) == "fold")
            tree.CollapseNode(tree.FindNode(1));
        else
            Act(tree, c.how, "");
        tree.OnChangingNode = allow;
        // Resetting AutoExpand keeps a setting from leaking into the steps that rebuild the tree
        // for the next case.
        WriteByName(tree, "AutoExpand", int64_t {0});
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(TextOf(tree.Selected()), c.after);
        // Fruit ends folded in every case, even when the selection change was refused and the
        // hidden Nashi stays selected.
        EXPECT_FALSE(tree.FindNode(1)->isExpanded());
    }
}

TEST_F(TreeFixture, SortFoldersPutsListedIdsInTheirOrder)
{
    // Orders separate ids with "||" or CRLF. For "7||3", d(7) and c(3) follow the unlisted a and
    // b. Listing -1 moves the unlisted nodes to that spot, so "7\r\n-1\r\n3" gives d, a, b, c.
    // Children rank the same way, so "1||2" puts y(1) before x(2).
    const struct {
        const char* order;
        const char* outline;
    } cases[] = {
        // Unlisted ids rank -1: before the listed ones, by text.
        {"7||3", "a(9) b(5)[x(2) y(1)] d(7) c(3)"},
        {"7\r\n-1\r\n3", "d(7) a(9) b(5)[x(2) y(1)] c(3)"},
        {"1||2", "a(9) b(5)[y(1) x(2)] c(3) d(7)"},
        {"", "a(9) b(5)[x(2) y(1)] c(3) d(7)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        Te3_TreeView t(nullptr);
        for (const char* node :
             {"0<|>3<|>c<|>", "0<|>7<|>d<|>", "0<|>5<|>b<|>", "5<|>1<|>y<|>", "5<|>2<|>x<|>", "0<|>9<|>a<|>"})
            Act(t, "_AddChild", node);
        // The expansion and current item set before sorting are checked afterwards, so sorting
        // must keep both.
        t.FindNode(5)->setExpanded(true);
        t.Tree()->setCurrentItem(t.FindNode(1));
        Act(t, "_SortFolders", c.order);
        EXPECT_EQ(Outline(t), c.outline);
        EXPECT_TRUE(t.FindNode(5)->isExpanded());
        EXPECT_EQ(TextOf(t.Selected()), "y");
    }
}

TEST(TreeViewPictures, PicturesAreFetchedOnceByNameAndCutToTheNodeSize)
{
    QImage cached(32, 8, QImage::Format_RGB32);
    cached.fill(Qt::red);
    int fetches = 0;
    e3::SetEngineImageSource([&](const std::string& name) {
        ++fetches;
        // The source answers "folder" and "FOLDER", but the fetch count shows that "Folder" reuses
        // the cached entry, so names match without regard to case.
        return name == "folder" || name == "FOLDER" ? cached : QImage();
    });
    Te3_TreeView tree(nullptr);
    Act(tree, "_AddChild", "0<|>1<|>One<|>folder");
    Act(tree, "_AddChild", "0<|>2<|>Two<|>Folder");
    Act(tree, "_AddChild", "0<|>3<|>Three<|>  ");
    Act(tree, "_AddChild", "0<|>4<|>Four<|>missing");
    // The blank name "  " is never fetched, and the unknown name is fetched once and yields no
    // picture.
    EXPECT_EQ(fetches, 2); // "folder" once, "missing" once
    EXPECT_EQ(Te3_TreeView::NodeImage(tree.FindNode(1)), 0);
    // Nodes 1 and 2 share image index 0 through the shared name.
    EXPECT_EQ(Te3_TreeView::NodeImage(tree.FindNode(2)), 0);
    EXPECT_EQ(Te3_TreeView::NodeImage(tree.FindNode(3)), -1);
    EXPECT_EQ(Te3_TreeView::NodeImage(tree.FindNode(4)), -1);
    // The node picture is 20 x 20: the red cut at the right, white (now
    // transparent) below; the cached picture is untouched.
    const QImage node = tree.ImageAt(0);
    EXPECT_EQ(node.size(), QSize(20, 20));
    EXPECT_EQ(node.pixelColor(19, 7), QColor(Qt::red));
    EXPECT_EQ(node.pixelColor(5, 15).alpha(), 0);
    EXPECT_EQ(cached.size(), QSize(32, 8));
    EXPECT_EQ(cached.pixelColor(31, 7), QColor(Qt::red));

    // A new width empties the image list, and the fetch count rising to 3 shows the name is
    // fetched again and rebuilt at 16 x 20.
    Act(tree, "_ImageWidth", "16");
    EXPECT_EQ(tree.ImageCount(), 0);
    Act(tree, "_Image", "2<|>folder");
    EXPECT_EQ(fetches, 3);
    EXPECT_EQ(tree.ImageAt(0).size(), QSize(16, 20));
    // A height that is no number is ignored without throwing and leaves 20.
    Act(tree, "_ImageHeight", "not a number");
    EXPECT_EQ(tree.GetImageHeight(), 20);
    e3::SetEngineImageSource(nullptr);
}

TEST_F(TreeFixture, StateArrowsFollowTheNodes)
{
    Build();
    // The first field turns state arrows on. The empty second field leaves pictures off, and the
    // buttons are turned off too.
    Act(tree, "_ShowImages", "1<|>");
    EXPECT_FALSE(tree.GetShowButtons());
    EXPECT_TRUE(tree.ShowsStateArrows());
    EXPECT_FALSE(tree.ShowsImages());
    const auto state = [&](int32_t id) { return Te3_TreeView::NodeState(tree.FindNode(id)); };
    // As the steps below show, 2 is a closed node with children, 1 an open one and 3 a node
    // without children.
    EXPECT_EQ(state(1), 2);
    EXPECT_EQ(state(2), 3);
    Act(tree, "_FullExpand", "");
    EXPECT_EQ(state(1), 1);
    EXPECT_EQ(state(3), 1);
    Act(tree, "_Delete", "4");
    // Deleting Nashi leaves Pear childless, so its state becomes 3 at once. Adding Cox under Apple
    // likewise makes Apple 2.
    EXPECT_EQ(state(3), 3);
    Act(tree, "_AddChild", "2<|>6<|>Cox<|>");
    EXPECT_EQ(state(2), 2);
    EXPECT_EQ(state(6), 3);
}

TEST_F(TreeFixture, BoldRootsAndGreyNodes)
{
    Build();
    Act(tree, "_FullExpand", "");
    const auto look = [&](int32_t id) {
        const auto l = tree.LookOf(tree.FindNode(id));
        // The string is "plain" when the node has no colour of its own, "black" for colour 0 and
        // "grey" for any other colour, with "bold " in front.
        return std::string(l.bold ? "bold " : "") + (!l.ownColor ? "plain" : l.color == 0 ? "black" : "grey");
    };
    EXPECT_EQ(look(1), "plain");
    Act(tree, "_GrayNodes", "3\r\n5");
    // Once a grey list is given, every node gets a colour of its own: listed ids are grey and the
    // rest are black.
    EXPECT_EQ(look(1) + ", " + look(3) + ", " + look(5), "black, grey, grey");
    Act(tree, "_BoldRoots", "1");
    // Mode 1 makes only top-level nodes bold, so Apple is not bold.
    EXPECT_EQ(look(1) + ", " + look(2) + ", " + look(5), "bold black, black, bold grey");
    // Mode 2: the two top levels bold and grey, the grey list not asked.
    Act(tree, "_BoldRoots", "2");
    // Nashi, on the third level, stays plain black.
    EXPECT_EQ(look(1) + ", " + look(3) + ", " + look(4) + ", " + look(5), "bold grey, bold grey, black, bold grey");
}

TEST_F(TreeFixture, EditedTextsAreCutCleanedAndMayBeReplacedByTheEngine)
{
    // Cutting comes before cleaning. With mode 1 and length 5, "  one two" is cut to "  one" and
    // then trimmed to "one". Mode 1 also folds inner runs of spaces. Modes 0 and 2 keep the cut
    // text as typed, and length 0 means no limit.
    const struct {
        const char* preventEmpty;
        const char* maxLen;
        const char* typed;
        const char* kept;
    } cases[] = {
        {"1", "0", "  two   words here  ", "two words here"},
        {"1", "5", "  one two", "one"},
        {"0", "5", "  one two", "  one"},
        {"0", "0", " as  typed ", " as  typed "},
        {"2", "0", " a  b ", " a  b "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Act(tree, "_PreventEmpty", c.preventEmpty);
        Act(tree, "_MaxTextLen", c.maxLen);
        EXPECT_EQ(tree.EditedText(c.typed), c.kept);
    }

    Build();
    Act(tree, "_FullExpand", "");
    Show();
    Act(tree, "_PreventEmpty", "1");
    Act(tree, "_MaxTextLen", "8");
    std::vector<std::string> edits;
    tree.OnEditingNode = [&](fw::TObject*, int32_t id) { edits.push_back("editing " + std::to_string(id)); };
    tree.OnEditedNode = [&](fw::TObject*, int32_t id, std::string& text) {
        // The log shows that the handler gets the cleaned "Plum" while the node already holds it.
        // The replacement "Prune" it writes back is what the node keeps.
        edits.push_back("edited " + std::to_string(id) + " '" + text + "' '" + TextOf(tree.FindNode(id)) + "'");
        if (text == "Plum")
            text = "Prune";
    };
    tree.OnCancelEdit = [&](fw::TObject*, int32_t id) { edits.push_back("cancel " + std::to_string(id)); };
    Act(tree, "_EditText", "2");
    auto* editor = qobject_cast<QLineEdit*>(tree.NodeEditor());
    ASSERT_NE(editor, nullptr);
    // The editor's length limit comes from _MaxTextLen.
    EXPECT_EQ(editor->maxLength(), 8);
    editor->setText(" Plum ");
    QTest::keyClick(editor, Qt::Key_Return); // the delegate commits from the event loop
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tree.IsEditing(); }, 20000));
    EXPECT_EQ(TextOf(tree.FindNode(2)), "Prune");

    Act(tree, "_EditText", "5");
    editor = qobject_cast<QLineEdit*>(tree.NodeEditor());
    ASSERT_NE(editor, nullptr);
    editor->setText("Nothing");
    // Escape reports only a cancel, with no edited event, and the node keeps "Nuts".
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tree.IsEditing(); }, 20000));
    EXPECT_EQ(TextOf(tree.FindNode(5)), "Nuts");
    EXPECT_EQ(edits, (std::vector<std::string> {"editing 2", "edited 2 'Plum' 'Plum'", "editing 5", "cancel 5"}));

    // On a read-only tree, _EditText opens no editor at all.
    tree.SetReadOnly(true);
    Act(tree, "_EditText", "3");
    EXPECT_FALSE(tree.IsEditing());
}

TEST_F(TreeFixture, TheDragNodeIdAndTheSmallSettings)
{
    // No drag node reads as "-1". A value that is no number resets it to -1 instead of throwing.
    EXPECT_EQ(TextByName(tree, "_DragNodeID"), "-1");
    Act(tree, "_DragNodeID", "42");
    EXPECT_EQ(TextByName(tree, "_DragNodeID"), "42");
    Act(tree, "_DragNodeID", "x");
    EXPECT_EQ(TextByName(tree, "_DragNodeID"), "-1");
    Build();
    // With nothing selected, the text goes nowhere and the tree is unchanged.
    Act(tree, "_SelNodeText", "nothing selected");
    EXPECT_EQ(Outline(tree), "Fruit(1)[Apple(2) Pear(3)[Nashi(4)]] Nuts(5)");
    Act(tree, "_SelectNode", "5");
    Act(tree, "_SelNodeText", "Seeds");
    EXPECT_EQ(TextOf(tree.FindNode(5)), "Seeds");
}

// --- the framework tree's settings and events -------------------------------------

// The tree's drawing, for looking at single rows.
class TreeLookFixture : public TreeFixture {
protected:
    // Grabbing the viewport repaints it, so each call reflects the current settings.
    QImage Grab() { return tree.Tree()->viewport()->grab().toImage(); }
    QRect RowOf(int32_t id) { return tree.Tree()->visualItemRect(tree.FindNode(id)); }
    QColor Base() { return tree.Tree()->palette().color(QPalette::Base); }
    // Pixels in rect that are not the background.
    static int Inked(const QImage& image, const QRect& rect, const QColor& base)
    {
        int n = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (image.rect().contains(x, y) && image.pixelColor(x, y) != base)
                    ++n;
        return n;
    }
    // The indentation column left of a node, where its lines are drawn.
    QRect BranchOf(int32_t id)
    {
        const QRect r = RowOf(id);
        // The column is one indentation wide and ends where the row starts.
        return QRect(r.left() - tree.Tree()->indentation(), r.top(), tree.Tree()->indentation(), r.height());
    }
};

TEST_F(TreeLookFixture, LinesJoinTheNodesUntilPicturesReplaceThem)
{
    EXPECT_TRUE(OrdinalByName(tree, "ShowLines"));
    Build();
    Act(tree, "_FullExpand", "");
    tree.SetShowButtons(false);
    Show();
    // Apple has no children: its column holds nothing but the lines.
    EXPECT_GT(Inked(Grab(), BranchOf(2), Base()), 0);
    WriteByName(tree, "ShowLines", int64_t {0});
    EXPECT_EQ(Inked(Grab(), BranchOf(2), Base()), 0);

    WriteByName(tree, "ShowLines", int64_t {1});
    tree.SetShowButtons(true);
    // Turning pictures on also turns ShowLines and ShowButtons off, so Apple's column goes blank.
    Act(tree, "_ShowImages", "1<|>1");
    EXPECT_FALSE(OrdinalByName(tree, "ShowLines"));
    EXPECT_FALSE(OrdinalByName(tree, "ShowButtons"));
    EXPECT_EQ(Inked(Grab(), BranchOf(2), Base()), 0);
}

TEST_F(TreeLookFixture, WhereTheSelectionIsHighlighted)
{
    // The tree has no focus here: HideSelection hides the selection then.
    const struct {
        bool rowSelect;
        bool showLines;
        bool hideSelection;
        bool textLit;
        bool rowEndLit;
    } cases[] = {
        {false, true, false, true, false},  {true, false, false, true, true},
        {true, true, false, true, false}, // lines rule whole rows out
        {false, false, true, false, false}, {true, false, true, false, false},
    };
    Build();
    Show();
    // Focus is taken away before the loop, so every case is drawn unfocused.
    tree.Tree()->clearFocus();
    Act(tree, "_SelectNode", "5");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rowSelect << c.showLines << c.hideSelection);
        WriteByName(tree, "RowSelect", int64_t {c.rowSelect});
        WriteByName(tree, "ShowLines", int64_t {c.showLines});
        WriteByName(tree, "HideSelection", int64_t {c.hideSelection});
        const QImage image = Grab();
        const QRect row = RowOf(5);
        EXPECT_EQ(image.pixelColor(row.left() + 1, row.top() + 1) != Base(), c.textLit);
        EXPECT_EQ(image.pixelColor(row.right() - 2, row.top() + 1) != Base(), c.rowEndLit);
    }
}

TEST_F(TreeLookFixture, HotTrackingMarksTheNodeUnderThePointer)
{
    Build();
    Show();
    const QRect row = RowOf(5);
    const QPoint at = row.center();
    // One hover event at the row's centre is reused and sent straight to the viewport, without
    // moving any real pointer.
    QHoverEvent hover(QEvent::HoverMove, at, tree.Tree()->viewport()->mapToGlobal(at), QPoint(-1, -1));
    const auto hovered = [&] {
        QCoreApplication::sendEvent(tree.Tree()->viewport(), &hover);
        return Grab().copy(row);
    };
    const QImage still = Grab().copy(row);
    // Without HotTrack, hovering leaves the row's pixels as they were.
    EXPECT_EQ(hovered(), still);
    WriteByName(tree, "HotTrack", int64_t {1});
    EXPECT_NE(hovered(), still);
}

TEST_F(TreeLookFixture, CustomDrawingMayLeaveNodesOrTheTreeUndrawn)
{
    Build();
    Show();
    std::vector<int32_t> asked;
    tree.OnCustomDrawItem = [&](fw::TObject*, int32_t id, e3::TNodeDrawLook&, bool& defaultDraw) {
        asked.push_back(id);
        // Leaving node 5 to be drawn by nobody blanks its row, while Fruit is still asked and
        // drawn.
        defaultDraw = id != 5;
    };
    QImage image = Grab();
    EXPECT_EQ(Inked(image, RowOf(5), Base()), 0);
    EXPECT_GT(Inked(image, RowOf(1), Base()), 0);
    EXPECT_NE(std::find(asked.begin(), asked.end(), 1), asked.end());

    tree.OnCustomDrawItem = [&](fw::TObject*, int32_t, e3::TNodeDrawLook& look, bool&) { look.bold = true; };
    const QImage bold = Grab();
    tree.OnCustomDrawItem = nullptr;
    // A handler that sets look.bold changes the pixels of row 5 compared with the drawing after
    // the handler is removed.
    EXPECT_NE(bold.copy(RowOf(5)), Grab().copy(RowOf(5)));

    bool whole = true;
    // With defaultDraw false, the whole tree is left undrawn, so even Fruit's row shows only
    // background.
    tree.OnCustomDraw = [&](fw::TObject*, const QRect&, bool& defaultDraw) { defaultDraw = whole; };
    EXPECT_GT(Inked(Grab(), RowOf(1), Base()), 0);
    whole = false;
    EXPECT_EQ(Inked(Grab(), RowOf(1), Base()), 0);
}

TEST_F(TreeFixture, SortTypeKeepsTheTreeInOrder)
{
    Act(tree, "_AddChild", "0<|>1<|>Pear<|>");
    Act(tree, "_AddChild", "0<|>2<|>Apple<|>");
    Act(tree, "_AddChild", "1<|>3<|>b<|>");
    Act(tree, "_AddChild", "1<|>4<|>a<|>");
    WriteByName(tree, "SortType", int64_t {1}); // stData: nothing to compare by without OnCompare
    // Without OnCompare, data sorting has nothing to compare, so the order of addition stays.
    EXPECT_EQ(Outline(tree), "Pear(1)[b(3) a(4)] Apple(2)");
    WriteByName(tree, "SortType", int64_t {2}); // stText
    EXPECT_EQ(OrdinalByName(tree, "SortType"), 2);
    EXPECT_EQ(Outline(tree), "Apple(2) Pear(1)[a(4) b(3)]");
    Act(tree, "_AddChild", "0<|>5<|>Banana<|>");
    Act(tree, "_SetNodeText", "2<|>Quince");
    // Text sorting keeps holding: the new Banana goes in front, and renaming Apple to Quince moves
    // it to the end.
    EXPECT_EQ(Outline(tree), "Banana(5) Pear(1)[a(4) b(3)] Quince(2)");

    // OnCompare decides the order where it is assigned: by id, descending.
    tree.OnCompare = [](fw::TObject*, int32_t a, int32_t b, int32_t, int32_t& compare) { compare = b - a; };
    WriteByName(tree, "SortType", int64_t {1});
    // compare = b - a orders by id descending: 5, 2, 1 at the top and 4, 3 under Pear.
    EXPECT_EQ(Outline(tree), "Banana(5) Quince(2) Pear(1)[a(4) b(3)]");
    // Sorting folders uses its own order and leaves OnCompare as it was.
    Act(tree, "_SortFolders", "");
    // _SortFolders with no list sorts by text, whatever the handler says.
    EXPECT_EQ(Outline(tree), "Banana(5) Pear(1)[a(4) b(3)] Quince(2)");
    ASSERT_TRUE(tree.OnCompare);
    WriteByName(tree, "SortType", int64_t {0});
    Act(tree, "_AddChild", "0<|>6<|>Apricot<|>");
    // SortType 0 stops sorting, so Apricot is simply appended.
    EXPECT_EQ(Outline(tree), "Banana(5) Pear(1)[a(4) b(3)] Quince(2) Apricot(6)");
}

TEST_F(TreeFixture, AdditionAndDeletionAreReportedPerNode)
{
    tree.OnAddition = [this](fw::TObject*, int32_t id) { Log("Added", id); };
    tree.OnDeletion = [this](fw::TObject*, int32_t id) {
        // The node is still there to be looked at.
        Log(tree.FindNode(id) ? "Deleting" : "Deleted", id);
    };
    Build();
    EXPECT_EQ(events, (std::vector<std::string> {"Added 1", "Added 2", "Added 3", "Added 4", "Added 5"}));
    events.clear();
    Act(tree, "_Delete", "3");
    // Deletion is reported child first, so Nashi comes before Pear. Each report comes while the
    // node is still found.
    EXPECT_EQ(events, (std::vector<std::string> {"Deleting 4", "Deleting 3"}));
    events.clear();
    Act(tree, "_Clear", "");
    // Clear reports Apple, Fruit and Nuts in that order, children before their parent.
    EXPECT_EQ(events, (std::vector<std::string> {"Deleting 2", "Deleting 1", "Deleting 5"}));
    EXPECT_EQ(Outline(tree), "");
}

TEST_F(TreeFixture, AutoExpandOpensTheSelectedNodeAndClosesTheOneLeft)
{
    Build();
    WriteByName(tree, "AutoExpand", int64_t {1});
    Act(tree, "_SelectNode", "1");
    EXPECT_TRUE(tree.FindNode(1)->isExpanded());
    Act(tree, "_SelectNode", "3"); // inside Fruit: Fruit stays open
    EXPECT_TRUE(tree.FindNode(1)->isExpanded());
    EXPECT_TRUE(tree.FindNode(3)->isExpanded());
    events.clear();
    Act(tree, "_SelectNode", "5");
    // Only Pear, the node being left, closes, between the ask and the report. Fruit, which holds
    // Pear, stays open.
    EXPECT_EQ(events, (std::vector<std::string> {"Changing 5", "Collapsing 3", "Collapsed 3", "Change 5"}));
    EXPECT_TRUE(tree.FindNode(1)->isExpanded());

    WriteByName(tree, "AutoExpand", int64_t {0});
    Act(tree, "_SelectNode", "3");
    // With AutoExpand off, selecting Pear does not reopen it.
    EXPECT_FALSE(tree.FindNode(3)->isExpanded());
}

TEST_F(TreeFixture, ChangeDelayReportsOnlyTheLastChangeLater)
{
    Build();
    WriteByName(tree, "ChangeDelay", int64_t {30});
    events.clear();
    Act(tree, "_SelectNode", "1");
    Act(tree, "_SelectNode", "5");
    // Timers run only from the event loop: nothing can have been reported yet.
    EXPECT_EQ(events, (std::vector<std::string> {"Changing 1", "Changing 5"}));
    // Waiting for the third entry and then another 100 ms shows the delayed report is for the last
    // node only and arrives once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return events.size() == 3; }, 20000));
    QTest::qWait(100);
    EXPECT_EQ(events, (std::vector<std::string> {"Changing 1", "Changing 5", "Change 5"}));
}

TEST_F(TreeFixture, MultiSelectStyleDecidesWhatControlAndShiftDo)
{
    // Each case first selects Fruit with a plain click, then sets the style and clicks the target
    // with the modifier. With style 9, Pear is no sibling of Fruit, so Ctrl on Pear leaves only
    // Pear selected.
    const struct {
        int64_t style;
        Qt::KeyboardModifier key;
        int32_t clicked;
        std::vector<int32_t> selected;
    } cases[] = {
        {1, Qt::ControlModifier, 5, {1, 5}},
        {2, Qt::ControlModifier, 5, {5}},
        {2, Qt::ShiftModifier, 5, {1, 2, 3, 4, 5}}, // collapsed children come along
        {1, Qt::ShiftModifier, 5, {5}},
        {6, Qt::ShiftModifier, 5, {1, 5}}, // a range of visible nodes only
        {9, Qt::ControlModifier, 3, {3}},  // siblings only
        {9, Qt::ControlModifier, 5, {1, 5}},
    };
    Build();
    WriteByName(tree, "MultiSelect", int64_t {1});
    EXPECT_EQ(OrdinalByName(tree, "MultiSelectStyle"), 1);
    Show();
    QWidget* viewport = tree.Tree()->viewport();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.key << " " << c.clicked);
        // Each case starts collapsed so the shift range sees the hidden children. Pear is
        // reachable only when Fruit is open, so the case that clicks it expands the tree.
        Act(tree, "_FullCollapse", "");
        if (c.clicked == 3)
            Act(tree, "_FullExpand", "");
        tree.Tree()->clearSelection();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier,
                          tree.Tree()->visualItemRect(tree.FindNode(1)).center());
        if (c.clicked == 3)
            Act(tree, "_FullCollapse", ""), Act(tree, "_FullExpand", "");
        // The style is set after the plain click, so that click behaves the same in every case.
        WriteByName(tree, "MultiSelectStyle", c.style);
        QTest::mouseClick(viewport, Qt::LeftButton, c.key,
                          tree.Tree()->visualItemRect(tree.FindNode(c.clicked)).center());
        std::vector<int32_t> selected;
        for (QTreeWidgetItem* item : tree.Tree()->selectedItems())
            selected.push_back(Te3_TreeView::NodeId(item));
        // The ids are sorted so the comparison ignores the order in which items were selected.
        std::sort(selected.begin(), selected.end());
        EXPECT_EQ(selected, c.selected);
    }
}

TEST_F(TreeFixture, ToolTipsShowTextsTheTreeCutsOff)
{
    // A tree 80 pixels wide is too narrow for the long text, so that node's text is cut off.
    tree.SetBounds(0, 0, 80, 120);
    Act(tree, "_AddChild", "0<|>1<|>Short<|>");
    Act(tree, "_AddChild", "0<|>2<|>A node text far too long for so narrow a tree<|>");
    Show();
    // HiddenText is empty when the text fits and the whole text when it is cut.
    EXPECT_EQ(tree.HiddenText(tree.FindNode(1)), "");
    EXPECT_EQ(tree.HiddenText(tree.FindNode(2)), "A node text far too long for so narrow a tree");
    QWidget* viewport = tree.Tree()->viewport();
    const auto tipAt = [&](int32_t id) {
        // Any tip still showing is hidden and waited out first, so a leftover tip is not read as a
        // new one.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 20000));
        const QPoint at = tree.Tree()->visualItemRect(tree.FindNode(id)).center();
        // A help event is sent straight to the viewport at the row's centre instead of waiting for
        // a hover delay.
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &help);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string("(none)");
    };
    EXPECT_TRUE(OrdinalByName(tree, "ToolTips"));
    EXPECT_EQ(tipAt(2), "A node text far too long for so narrow a tree");
    EXPECT_EQ(tipAt(1), "(none)");
    WriteByName(tree, "ToolTips", int64_t {0});
    EXPECT_EQ(tipAt(2), "(none)");
}

TEST_F(TreeFixture, DrawnPicturesMayBeChosenByHandlers)
{
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue = red;
    blue.fill(Qt::blue);
    e3::SetEngineImageSource([&](const std::string& name) {
        return name == "red" ? red : name == "blue" ? blue : QImage();
    });
    Act(tree, "_AddChild", "0<|>1<|>One<|>red");
    Act(tree, "_AddChild", "0<|>2<|>Two<|>blue");
    // The empty first field leaves arrows off, and the second turns pictures on.
    Act(tree, "_ShowImages", "<|>1");
    Act(tree, "_SelectNode", "2");
    std::vector<std::string> asked;
    tree.OnGetImageIndex = [&](fw::TObject*, int32_t id, int32_t& image) {
        asked.push_back("image " + std::to_string(id));
        image = 1;
    };
    tree.OnGetSelectedIndex = [&](fw::TObject*, int32_t id, int32_t& image) {
        asked.push_back("selected " + std::to_string(id));
        image = 0;
    };
    Show();
    // Grabbing forces a paint, and the handlers are asked during painting.
    tree.Tree()->viewport()->grab();
    EXPECT_NE(std::find(asked.begin(), asked.end(), "image 1"), asked.end());
    EXPECT_NE(std::find(asked.begin(), asked.end(), "selected 2"), asked.end());
    // Node 2 is asked through OnGetSelectedIndex and node 1 only through OnGetImageIndex, because
    // only node 2 is selected.
    EXPECT_EQ(std::find(asked.begin(), asked.end(), "selected 1"), asked.end());
    // The index the handler supplies is stored on the node, so it reads back as 1.
    EXPECT_EQ(Te3_TreeView::NodeImage(tree.FindNode(1)), 1);
    e3::SetEngineImageSource(nullptr);
}

TEST_F(TreeLookFixture, NodesDrawFromTheImageListsTheTreeIsGiven)
{
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    e3::SetEngineImageSource([&](const std::string& name) { return name == "red" ? red : QImage(); });
    Act(tree, "_AddChild", "0<|>1<|>One<|>red");
    Act(tree, "_AddChild", "1<|>2<|>Two<|>");
    Show();
    const auto redPixels = [&](const QRect& rect) {
        const QImage image = Grab();
        int n = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                n += image.rect().contains(x, y) && image.pixelColor(x, y) == QColor(Qt::red);
        return n;
    };
    // The row is widened by one indentation so the probe also covers the column where a state
    // arrow is drawn.
    const auto row = [&] { return RowOf(1).adjusted(-tree.Tree()->indentation(), 0, 0, 0); };
    EXPECT_EQ(std::get<fw::TObject*>(ReadByName(tree, "Images")), nullptr);
    EXPECT_EQ(redPixels(row()), 0);

    Act(tree, "_ShowImages", "1<|>1");
    auto* pictures = dynamic_cast<fw::TCustomImageList*>(std::get<fw::TObject*>(ReadByName(tree, "Images")));
    auto* arrows = dynamic_cast<fw::TCustomImageList*>(std::get<fw::TObject*>(ReadByName(tree, "StateImages")));
    ASSERT_NE(pictures, nullptr);
    ASSERT_NE(arrows, nullptr);
    EXPECT_EQ(pictures->GetCount(), 1);
    // The tree builds its own lists: one fetched picture and three state arrows.
    EXPECT_EQ(arrows->GetCount(), 3);
    EXPECT_GT(redPixels(row()), 0);
    EXPECT_EQ(Te3_TreeView::NodeState(tree.FindNode(1)), 2);

    // A list of the form's: index 0 is blue there.
    {
        fw::TImageList list(nullptr);
        QImage blue(16, 16, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        list.Add(blue);
        // The tree then draws from the form's list, so its index 0 shows blue where red was.
        WriteByName(tree, "Images", static_cast<fw::TObject*>(&list));
        WriteByName(tree, "StateImages", static_cast<fw::TObject*>(nullptr));
        EXPECT_EQ(redPixels(row()), 0);
        const QImage image = Grab();
        int blues = 0;
        const QRect r = row();
        for (int x = r.left(); x <= r.right(); ++x)
            blues += image.pixelColor(x, r.center().y()) == QColor(Qt::blue);
        EXPECT_GT(blues, 0);
        // No arrows now: the states are left as they are.
        Act(tree, "_FullExpand", "");
        // With no arrow list, expanding leaves the state values as they were.
        EXPECT_EQ(Te3_TreeView::NodeState(tree.FindNode(1)), 2);
    }
    // A freed list is let go.
    EXPECT_EQ(std::get<fw::TObject*>(ReadByName(tree, "Images")), nullptr);
    e3::SetEngineImageSource(nullptr);
}

TEST_F(TreeFixture, WritingItemsCopiesAnotherTreesNodes)
{
    Build();
    Act(tree, "_FullExpand", "");
    // Nuts is deleted and added again, so the node set is rebuilt before Items is read and still
    // counts 5.
    Act(tree, "_Delete", "5");
    Act(tree, "_AddChild", "0<|>5<|>Nuts<|>");
    auto* items = dynamic_cast<e3::TTreeNodes*>(std::get<fw::TObject*>(ReadByName(tree, "Items")));
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->GetCount(), 5);

    Te3_TreeView copy(nullptr);
    Act(copy, "_AddChild", "0<|>9<|>Old<|>");
    std::vector<int32_t> added;
    copy.OnAddition = [&](fw::TObject*, int32_t id) { added.push_back(id); };
    // Writing Items replaces the copy's own Old(9). Each copied node is reported to OnAddition in
    // pre-order.
    WriteByName(copy, "Items", static_cast<fw::TObject*>(items));
    EXPECT_EQ(Outline(copy), "Fruit(1)[Apple(2) Pear(3)[Nashi(4)]] Nuts(5)");
    EXPECT_EQ(added, (std::vector<int32_t> {1, 2, 3, 4, 5}));
    // Expansion is copied with the nodes: Pear was open in the source and Nuts, having no
    // children, was not.
    EXPECT_TRUE(copy.FindNode(3)->isExpanded());
    EXPECT_FALSE(copy.FindNode(5)->isExpanded());
    // The copies are the copy's own: the original is untouched by changes.
    Act(copy, "_SetNodeText", "2<|>Cox");
    EXPECT_EQ(TextOf(tree.FindNode(2)), "Apple");
    // Writing a tree's own nodes to it changes nothing.
    WriteByName(tree, "Items", static_cast<fw::TObject*>(items));
    EXPECT_EQ(Outline(tree), "Fruit(1)[Apple(2) Pear(3)[Nashi(4)]] Nuts(5)");
}

TEST_F(TreeFixture, NodesAreOfTheOneClassTheTreeMakes)
{
    std::string answer;
    int asked = 0;
    // The handler is asked with "TTreeNode" on every addition and may answer with a class name.
    tree.OnCreateNodeClass = [&](fw::TObject*, std::string& nodeClass) {
        ++asked;
        EXPECT_EQ(nodeClass, "TTreeNode");
        if (!answer.empty())
            nodeClass = answer;
    };
    Act(tree, "_AddChild", "0<|>1<|>One<|>");
    answer = "ttreenode";
    // An answer that differs only in case is accepted as the same class.
    Act(tree, "_AddChild", "1<|>2<|>Two<|>");
    answer = "TMyNode";
    // Any other class throws, and no node 3 is added, as the final outline shows.
    EXPECT_THROW(Act(tree, "_AddChild", "1<|>3<|>Three<|>"), u3::Exception);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(Outline(tree), "One(1)[Two(2)]");
}

} // namespace

TEST_F(TreeLookFixture, TheStateArrowFoldsAndUnfoldsItsNode)
{
    Build();
    Act(tree, "_ShowImages", "1<|>");
    Show();
    Act(tree, "_SelectNode", "5");
    events.clear();
    QTreeWidget* view = tree.Tree();
    // The point sits 8 pixels into the row, where the state arrow is drawn.
    const auto arrowOf = [&](int32_t id) {
        const QRect row = RowOf(id);
        return QPoint(row.left() + 8, row.center().y());
    };
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, arrowOf(1));
    EXPECT_TRUE(tree.FindNode(1)->isExpanded());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, arrowOf(3));
    EXPECT_TRUE(tree.FindNode(3)->isExpanded());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, arrowOf(1));
    EXPECT_FALSE(tree.FindNode(1)->isExpanded());
    EXPECT_EQ(events,
              (std::vector<std::string> {"Expanding 1", "Expanded 1", "Expanding 3", "Expanded 3", "Collapsing 1",
                                         "Collapsed 1"}));
    // A click on the arrow folds or unfolds without changing the selection.
    EXPECT_EQ(TextOf(tree.Selected()), "Nuts") << "a click on the arrow selects nothing";

    // A node without children has no arrow: a click there selects it.
    Act(tree, "_FullExpand", "");
    events.clear();
    // Apple has no children and so no arrow: the same spot acts as a plain click and selects it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, arrowOf(2));
    EXPECT_EQ(TextOf(tree.Selected()), "Apple");
}

TEST_F(TreeLookFixture, TheSelectedNodeIsOneBandFromItsArrowThroughItsText)
{
    Build();
    Act(tree, "_ShowImages", "1<|>");
    Act(tree, "_FullExpand", "");
    Show();
    tree.Tree()->setFocus();
    Act(tree, "_SelectNode", "3");
    const QImage image = Grab();
    const QRect row = RowOf(3);
    const int y = row.center().y();
    const QColor base = Base();
    // Left of the node (its indentation) nothing shows selected.
    for (int x = 0; x < row.left(); ++x)
        ASSERT_EQ(image.pixelColor(x, y), base) << "indentation at " << x;
    // From the arrow on, the band runs unbroken to the end of the text.
    int end = row.left();
    // The scan stops at the first background pixel, so any gap in the band ends it early and fails
    // the width check below.
    while (end < image.width() && image.pixelColor(end, y) != base)
        ++end;
    const int textWidth = QFontMetrics(tree.Tree()->font()).horizontalAdvance(QStringLiteral("Pear"));
    EXPECT_GT(end - row.left(), 16 + textWidth) << "the band breaks at " << end;
}
