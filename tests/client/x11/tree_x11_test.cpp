// The tree view of an engine form under real mouse and key input: how the
// selected node is painted, where the selection goes when its parent folds,
// the expand arrows, and the tree as a Tab stop with a visible focus frame.
// Each action's engine events are counted: one user action, one effect.
#include "RealInputForm.h"

#include "e3/common/EngineImages.h"
#include "e3/trees/TreeView.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QTreeWidget>

using namespace e3test;

namespace {

// Edit1, the tree, Edit2 in tab order; the tree's node events go to the engine.
const std::string kForm =
    "desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormT | LEFT | 20 | TOP | 20 | WIDTH | 460 | "
    "HEIGHT | 340 | ] | "
    "[ | 1 | Te3_Edit | Parent | FormT | NAME | Edit1 | LEFT | 10 | TOP | 10 | ] | "
    "[ | 1 | Te3_TreeView | Parent | FormT | NAME | Tree1 | LEFT | 10 | TOP | 40 | WIDTH | 240 | HEIGHT | 200 | ] | "
    "[ | 1 | Te3_Edit | Parent | FormT | NAME | Edit2 | LEFT | 10 | TOP | 260 | ] | "
    "} | x | { | Tree1.OnChange | Main.Change | x | Tree1.OnChanging | Main.Changing | x | "
    "Tree1.OnCollapsing | Main.Collapsing | x | Tree1.OnCollapsed | Main.Collapsed | x | "
    "Tree1.OnExpanding | Main.Expanding | x | Tree1.OnExpanded | Main.Expanded | x | "
    "Tree1.OnEnter | Main.Enter | x | Tree1.OnExit | Main.Exit | x | } | x | { | }";

using Sent = std::vector<std::string>;

class TreeX11 : public RealInputForm {
protected:
    void TearDown() override
    {
        if (ownPictures_)
            e3::SetEngineImageSource(savedPictures_);
        ownPictures_ = false;
        RealInputForm::TearDown();
    }

    // Shows the form and has the engine build Fruit(1) [Apple(2) Pear(3)]
    // Nuts(5), each node with the picture "leaf" (red on top, white below:
    // transparent there) when the tree shows pictures; showImages is the
    // value of the tree's _ShowImages, none when empty.
    e3::Te3_TreeView* ShowTree(const std::string& showImages = {})
    {
        if (!ownPictures_) {
            savedPictures_ = e3::CurrentEngineImageSource();
            ownPictures_ = true;
        }
        QImage leaf(32, 8, QImage::Format_RGB32);
        leaf.fill(Qt::red);
        e3::SetEngineImageSource([leaf](const std::string& name) { return name == "leaf" ? leaf : QImage(); });
        Show(kForm);
        if (!form)
            return nullptr;
        std::string reply = "{ | ; | ";
        if (!showImages.empty())
            reply += "FormT.Tree1._ShowImages | " + showImages + " | ; | ";
        for (const char* node :
             {"0<|>1<|>Fruit<|>leaf", "1<|>2<|>Apple<|>leaf", "1<|>3<|>Pear<|>leaf", "0<|>5<|>Nuts<|>leaf"})
            reply += "FormT.Tree1._AddChild | " + std::string(node) + " | ; | ";
        ApplyLines(reply + "}");
        auto* tree = Find<e3::Te3_TreeView>("Tree1");
        EXPECT_TRUE(tree && real::Settle());
        EXPECT_EQ(Events(TakeSent()), Sent {});
        return tree;
    }

    // Each engine event as "Name id", the id only for a node event.
    static Sent Events(const Sent& sent)
    {
        Sent out;
        for (const std::string& s : sent) {
            std::string e = s.substr(0, s.find(':'));
            if (e.starts_with("Main."))
                e = e.substr(5);
            if (const size_t id = s.find("; ID "); id != std::string::npos)
                e += " " + s.substr(id + 5, s.find(' ', id + 5) - id - 5);
            out.push_back(e);
        }
        return out;
    }

    Sent EventsAfter(size_t count) { return Events(SentAfter(count)); }

    static QRect Row(e3::Te3_TreeView* tree, int32_t id) { return tree->Tree()->visualItemRect(tree->FindNode(id)); }

    // On screen: the middle of a node's text, and its expand arrow - the
    // state arrow while the tree shows those, else the button left of it.
    static QPoint Text(e3::Te3_TreeView* tree, int32_t id)
    {
        const QRect row = Row(tree, id);
        const int skip = (tree->GetStateImages() ? tree->GetStateImages()->GetWidth() : 0) +
            (tree->GetImages() ? tree->GetImages()->GetWidth() : 0);
        return tree->Tree()->viewport()->mapToGlobal(QPoint(row.left() + skip + 12, row.center().y()));
    }

    static QPoint Arrow(e3::Te3_TreeView* tree, int32_t id)
    {
        const QRect row = Row(tree, id);
        const int x = tree->ShowsStateArrows() ? row.left() + tree->GetStateImages()->GetWidth() / 2
                                               : row.left() - tree->Tree()->indentation() / 2;
        return tree->Tree()->viewport()->mapToGlobal(QPoint(x, row.center().y()));
    }

    static QImage Grab(e3::Te3_TreeView* tree) { return tree->Tree()->viewport()->grab().toImage(); }

private:
    e3::EngineImageSource savedPictures_;
    bool ownPictures_ = false;
};

bool ColumnHolds(const QImage& image, int x, const QRect& row, const QColor& colour)
{
    for (int y = row.top(); y <= row.bottom(); ++y)
        if (image.pixelColor(x, y) == colour)
            return true;
    return false;
}

// The column after the highlight that runs unbroken from the row's left
// edge: every column of the band holds the highlight colour somewhere.
int BandEnd(const QImage& image, const QRect& row, const QColor& highlight)
{
    int x = row.left();
    while (x < image.width() && ColumnHolds(image, x, row, highlight))
        ++x;
    return x;
}

// Pixels of colour on the top and on the bottom line of a row, from its
// left edge through width.
int OnEdges(const QImage& image, const QRect& row, int width, const QColor& colour)
{
    int top = 0;
    int bottom = 0;
    for (int x = row.left(); x < row.left() + width && x < image.width(); ++x) {
        top += image.pixelColor(x, row.top()) == colour;
        bottom += image.pixelColor(x, row.bottom()) == colour;
    }
    return std::min(top, bottom);
}

TEST_F(TreeX11, TheSelectedNodeIsOneBandFromItsArrowThroughItsPictureAndText)
{
    const struct {
        const char* showImages;
        int arrow;   // width of the state arrow
        int picture; // width of the picture
    } cases[] = {
        {"", 0, 0},
        {"1<|>", 16, 0},
        {"<|>1", 0, 20},
        {"1<|>1", 16, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("_ShowImages ") + c.showImages);
        e3::Te3_TreeView* tree = ShowTree(c.showImages);
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->ShowsStateArrows() ? tree->GetStateImages()->GetWidth() : 0, c.arrow);
        ASSERT_EQ(tree->GetImages() ? tree->GetImages()->GetWidth() : 0, c.picture);
        real::Click(Text(tree, 5));
        EXPECT_EQ(EventsAfter(3), (Sent {"Enter", "Changing 5", "Change 5"}));
        ASSERT_TRUE(tree->Tree()->hasFocus());
        const QImage image = Grab(tree);
        const QRect row = Row(tree, 5);
        const QColor highlight = tree->Tree()->palette().color(QPalette::Active, QPalette::Highlight);
        const int text = QFontMetrics(tree->Tree()->font()).horizontalAdvance(QStringLiteral("Nuts"));
        const int end = BandEnd(image, row, highlight);
        EXPECT_GE(end - row.left(), c.arrow + c.picture + text) << "the band breaks at " << end;
        TearDown();
        SetUp();
    }
}

// A fold that hides the selected node moves the selection to the folded
// node, asked and told once; the arrows fold and unfold without selecting.
TEST_F(TreeX11, FoldingTheParentOfTheSelectedNodeSelectsTheParent)
{
    for (const char* showImages : {"", "1<|>"}) {
        SCOPED_TRACE(std::string("_ShowImages ") + showImages);
        e3::Te3_TreeView* tree = ShowTree(showImages);
        ASSERT_NE(tree, nullptr);
        QTreeWidgetItem* fruit = tree->FindNode(1);
        const auto selected = [&] { return tree->Selected() ? e3::Te3_TreeView::NodeId(tree->Selected()) : -1; };

        real::Click(Arrow(tree, 1));
        EXPECT_EQ(EventsAfter(3), (Sent {"Enter", "Expanding 1", "Expanded 1"}));
        EXPECT_TRUE(fruit->isExpanded());
        EXPECT_EQ(selected(), -1);
        real::Click(Text(tree, 2));
        EXPECT_EQ(EventsAfter(2), (Sent {"Changing 2", "Change 2"}));

        real::Click(Arrow(tree, 1));
        EXPECT_EQ(EventsAfter(4), (Sent {"Collapsing 1", "Collapsed 1", "Changing 1", "Change 1"}));
        EXPECT_FALSE(fruit->isExpanded());
        EXPECT_EQ(selected(), 1);

        // The keys: Right unfolds the selected node, Left on a child goes
        // to its parent, Left on an open node folds it.
        const struct {
            const char* key;
            Sent sent;
            int32_t selected;
            bool expanded;
        } keys[] = {
            {"Right", {"Expanding 1", "Expanded 1"}, 1, true},
            {"Down", {"Changing 2", "Change 2"}, 2, true},
            {"Left", {"Changing 1", "Change 1"}, 1, true},
            {"Left", {"Collapsing 1", "Collapsed 1"}, 1, false},
        };
        for (const auto& k : keys) {
            SCOPED_TRACE(k.key);
            real::Key(k.key);
            EXPECT_EQ(EventsAfter(k.sent.size()), k.sent);
            EXPECT_EQ(selected(), k.selected);
            EXPECT_EQ(fruit->isExpanded(), k.expanded);
        }

        // The arrow of a node that holds no selection selects nothing.
        real::Click(Text(tree, 5));
        EXPECT_EQ(EventsAfter(2), (Sent {"Changing 5", "Change 5"}));
        real::Click(Arrow(tree, 1));
        EXPECT_EQ(EventsAfter(2), (Sent {"Expanding 1", "Expanded 1"}));
        EXPECT_TRUE(fruit->isExpanded());
        EXPECT_EQ(selected(), 5);
        TearDown();
        SetUp();
    }
}

// Tab lands on the tree and leaves it, each once; while it has the focus a
// dotted frame marks the node the keys act on: the selected one, or the
// first when none is.
TEST_F(TreeX11, TheTreeIsATabStopThatShowsItsFocus)
{
    e3::Te3_TreeView* tree = ShowTree();
    ASSERT_NE(tree, nullptr);
    auto* edit1 = Find<fw::TWinControl>("Edit1");
    auto* edit2 = Find<fw::TWinControl>("Edit2");
    ASSERT_TRUE(edit1 && edit2);
    ASSERT_TRUE(WaitFor([&] { return form->GetActiveControl() == edit1; }));
    QTreeWidget* view = tree->Tree();
    const QColor ink = view->palette().color(QPalette::Active, QPalette::Text);
    const int width = QFontMetrics(view->font()).horizontalAdvance(QStringLiteral("Fruit"));
    const auto framed = [&](int32_t id) { return OnEdges(Grab(tree), Row(tree, id), width, ink) >= 3; };

    const struct {
        const char* key;
        Sent sent;
        fw::TWinControl* focused;
        int32_t framed; // the node with the focus frame, 0 for none
    } steps[] = {
        {"Tab", {"Enter"}, tree, 1},
        {"Down", {"Changing 1", "Change 1"}, tree, 1},
        {"Down", {"Changing 5", "Change 5"}, tree, 5},
        {"Tab", {"Exit"}, edit2, 0},
        {"shift+Tab", {"Enter"}, tree, 5},
        {"shift+Tab", {"Exit"}, edit1, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.key + std::string(" to ") + s.focused->GetName());
        real::Key(s.key);
        EXPECT_EQ(EventsAfter(s.sent.size()), s.sent);
        EXPECT_EQ(form->GetActiveControl(), s.focused);
        for (const int32_t id : {1, 5})
            EXPECT_EQ(framed(id), id == s.framed) << "node " << id;
    }
}

} // namespace
