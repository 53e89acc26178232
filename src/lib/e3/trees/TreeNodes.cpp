// The tree view's node operations: finding, adding, deleting, selecting,
// expanding, editing and sorting nodes, and the actions the engine sends.
#include "e3/trees/TreeViewWidget.h"

#include "e3/common/NamedBitmaps.h"
#include "framework/ApplicationException.h"
#include "u3/Exceptions.h"
#include "u3/ScopeExit.h"
#include "u3/StrLib.h"

#include <QLineEdit>
#include <QPersistentModelIndex>

#include <algorithm>
#include <array>
#include <string_view>

namespace e3 {

using namespace tree_view;

namespace {

// Side length of each state-arrow picture in the list ActShowImages builds.
constexpr int ArrowSize = NamedStateArrow;

// The framework's integer conversion: raises for anything but a number.
int32_t StrictInteger(std::string_view text)
{
    // Parses into 64 bits so that out-of-range text is rejected instead of wrapped: " 42 " gives
    // 42, while "3000000000" or "x" raises EConvertError, whose message quotes the untrimmed text.
    int64_t value = 0;
    if (!u3::TryStrToInt64(u3::Trim(text), value) || value < INT32_MIN || value > INT32_MAX)
        throw u3::EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return static_cast<int32_t>(value);
}

int32_t IntegerOr(const std::string& text, int32_t fallback)
{
    // Same trimming and range check as StrictInteger, but bad text yields fallback:
    // IntegerOr("abc", -1) is -1.
    int64_t value = 0;
    if (!u3::TryStrToInt64(u3::Trim(text), value) || value < INT32_MIN || value > INT32_MAX)
        return fallback;
    return static_cast<int32_t>(value);
}

std::string Field(const std::string& value, int index)
{
    // Asks for the index-th field with "" as the default value.
    return u3::ValueFieldDef(value, index, "");
}

// The first N fields of a value, each what Field gives for its index, found
// in one pass and without copies (a tree is filled by thousands of values).
// The separator is looked for as the field scan does: after a partial match
// the scan goes on behind the mismatching character.
template <size_t N>
std::array<std::string_view, N> FirstFields(std::string_view s)
{
    // Views into s are returned, so s must outlive the result. Example for N = 4 and
    // "1<|>2<|>text": the fields are "1", "2", "text" and an empty view.
    static constexpr std::string_view separator = "<|>";
    std::array<std::string_view, N> fields {};
    // Empty input gives N empty views.
    if (s.empty())
        return fields;
    const size_t n = s.size();
    size_t count = 0;
    size_t start = 0;
    size_t p = 0;
    // Stops once N fields are cut, so any text after the N-th separator is not in the result.
    while (p < n && count < N) {
        p = s.find(separator[0], p);
        if (p == std::string_view::npos)
            break;
        // k counts how many separator characters match at p.
        size_t k = 1;
        while (k < separator.size() && p + k < n && s[p + k] == separator[k])
            ++k;
        if (k == separator.size()) {
            fields[count++] = s.substr(start, p - start);
            p += separator.size();
            start = p;
        } else {
            // A partial match skips the mismatching character too. In "<<|>x", p = 0 gives k = 1
            // and moves p to 2, past the second '<', so no separator is found and field 0 is the
            // whole text.
            p += k + 1;
        }
    }
    // When fewer than N separators were found, the rest of the text becomes the next field. A
    // trailing separator gives an empty field.
    if (count < N)
        fields[count] = s.substr(start);
    return fields;
}

std::string CleanBlanks(const QString& text)
{
    QString t = text;
    // Blanks and control characters go from both ends.
    qsizetype b = 0;
    // Anything with a code up to the space, including tabs and line breaks, counts as blank at the
    // ends.
    while (b < t.size() && t[b].unicode() <= ' ')
        ++b;
    qsizetype e = t.size();
    while (e > b && t[e - 1].unicode() <= ' ')
        --e;
    t = t.mid(b, e - b);
    QString out;
    out.reserve(t.size());
    // Only runs of plain spaces collapse to one; inner tabs stay. Example: "  a   b\t" becomes "a
    // b".
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == QLatin1Char(' ') && !out.isEmpty() && out.back() == QLatin1Char(' '))
            continue;
        out.append(t[i]);
    }
    return out.toStdString();
}

} // namespace

// --- nodes ---------------------------------------------------------------------

int32_t Te3CustomTreeView::NodeId(const QTreeWidgetItem* node)
{
    // The id lives in column 0 under IdRole; a null node reads as -1.
    return node ? node->data(0, IdRole).toInt() : -1;
}

int32_t Te3CustomTreeView::NodeImage(const QTreeWidgetItem* node)
{
    // -1 when no image index was ever stored on the node.
    const QVariant v = node->data(0, ImageRole);
    return v.isValid() ? v.toInt() : -1;
}

int32_t Te3CustomTreeView::NodeState(const QTreeWidgetItem* node)
{
    // An unset state reads as 0, as QVariant::toInt gives for an invalid value.
    return node->data(0, StateRole).toInt();
}

namespace {

// Whether a comes before b in pre-order.
bool PreOrderLess(const QTreeWidget& tree, QTreeWidgetItem* a, QTreeWidgetItem* b)
{
    // Builds both root-to-node paths and compares the sibling positions where they first differ.
    // For a = [R, C2] and b = [R, C1, D], they differ at depth 1 under R, and 2 < 1 is false.
    std::vector<QTreeWidgetItem*> pathA;
    std::vector<QTreeWidgetItem*> pathB;
    for (QTreeWidgetItem* p = a; p; p = p->parent())
        pathA.push_back(p);
    for (QTreeWidgetItem* p = b; p; p = p->parent())
        pathB.push_back(p);
    std::reverse(pathA.begin(), pathA.end());
    std::reverse(pathB.begin(), pathB.end());
    size_t i = 0;
    while (i < pathA.size() && i < pathB.size() && pathA[i] == pathB[i])
        ++i;
    // a is b (false) or an ancestor of b (true, since an ancestor comes first in pre-order).
    if (i == pathA.size())
        return i != pathB.size(); // a is b or an ancestor of it
    if (i == pathB.size())
        return false;
    // Differing at depth 0 means both are top-level, so the tree's top-level positions decide.
    QTreeWidgetItem* parent = i > 0 ? pathA[i - 1] : nullptr;
    const int ia = parent ? parent->indexOfChild(pathA[i]) : tree.indexOfTopLevelItem(pathA[i]);
    const int ib = parent ? parent->indexOfChild(pathB[i]) : tree.indexOfTopLevelItem(pathB[i]);
    return ia < ib;
}

} // namespace

QTreeWidgetItem* Te3CustomTreeView::FindNode(int32_t id) const
{
    // byId_ may hold several nodes under one id. The node earliest in pre-order wins, and each
    // extra candidate costs a walk up both paths.
    auto [it, end] = byId_.equal_range(id);
    if (it == end)
        return nullptr;
    QTreeWidgetItem* first = it->second;
    for (++it; it != end; ++it)
        if (PreOrderLess(*view_, it->second, first))
            first = it->second;
    return first;
}

void Te3CustomTreeView::Index(QTreeWidgetItem* node, int32_t id)
{
    // Duplicates are not checked, so one id can index several nodes.
    byId_.emplace(id, node);
}

void Te3CustomTreeView::Unindex(QTreeWidgetItem* node)
{
    // Removes the entry of node and of each descendant, matched by pointer so other nodes sharing
    // an id stay indexed. This reads children and ids, so it must run before the nodes are
    // deleted.
    std::vector<QTreeWidgetItem*> stack {node};
    while (!stack.empty()) {
        QTreeWidgetItem* n = stack.back();
        stack.pop_back();
        auto [it, end] = byId_.equal_range(NodeId(n));
        for (; it != end; ++it)
            if (it->second == n) {
                byId_.erase(it);
                break;
            }
        for (int i = 0; i < n->childCount(); ++i)
            stack.push_back(n->child(i));
    }
}

QTreeWidgetItem* Te3CustomTreeView::AddNode(QTreeWidgetItem* parent, int32_t id, const std::string& text,
                                            int32_t imageIndex)
{
    // The handler can run any code. The guard notices the view being destroyed, and the persistent
    // index notices the parent being deleted; either case returns nullptr and adds nothing.
    if (OnCreateNodeClass) {
        const QPersistentModelIndex above(parent ? view_->IndexOf(parent) : QModelIndex());
        fw::Guard<Te3CustomTreeView> alive(this);
        std::string nodeClass = "TTreeNode";
        OnCreateNodeClass(this, nodeClass);
        if (!alive || (parent && !above.isValid()))
            return nullptr;
        // Only the name TTreeNode, in any letter case, is accepted; any other name raises.
        if (u3::UpperCase(nodeClass) != "TTREENODE")
            throw u3::Exception("Class " + nodeClass + " not found");
    }
    auto* node = new Node(id, imageIndex);
    node->setText(0, QString::fromStdString(text));
    QTreeWidgetItem* level = parent ? parent : view_->invisibleRootItem();
    int at = level->childCount();
    // Linear scan that places the node after every sibling that compares equal or lower. With
    // siblings "a", "b", "b", "c", a new "b" goes to position 3, keeping equal texts in insertion
    // order.
    if (SortsByText()) {
        // Among its siblings by text, after those that equal it.
        const QString& t = node->text(0);
        at = 0;
        while (at < level->childCount() && QString::localeAwareCompare(level->child(at)->text(0), t) <= 0)
            ++at;
    }
    level->insertChild(at, node);
    Index(node, id);
    // The parent's state is refreshed too, as it may have just gained its first child.
    UpdateState(node);
    if (parent)
        UpdateState(parent);
    // OnAddition may delete the new node; nullptr then tells the caller it is gone.
    if (OnAddition) {
        const QPersistentModelIndex index(view_->IndexOf(node));
        OnAddition(this, id);
        if (!index.isValid())
            return nullptr;
    }
    return node;
}

void Te3CustomTreeView::ReportDeletion(QTreeWidgetItem* node)
{
    if (!OnDeletion)
        return;
    // Ids are gathered first, children before their parent, so the handlers get a fixed list even
    // if they change the tree. The invisible root has no id and is left out.
    std::vector<int32_t> ids;
    const std::function<void(QTreeWidgetItem*)> collect = [&](QTreeWidgetItem* n) {
        for (int i = 0; i < n->childCount(); ++i)
            collect(n->child(i));
        if (n != view_->invisibleRootItem())
            ids.push_back(NodeId(n));
    };
    collect(node);
    fw::Guard<Te3CustomTreeView> alive(this);
    for (const int32_t id : ids) {
        // Stops when a handler destroyed the view or cleared OnDeletion.
        if (!alive || !OnDeletion)
            return;
        OnDeletion(this, id);
    }
}

void Te3CustomTreeView::DeleteNode(QTreeWidgetItem* node)
{
    if (!node)
        return;
    if (OnDeletion) {
        // The deletion handlers may delete the node themselves. The persistent index then turns
        // invalid and nothing more is done; otherwise the item is fetched anew from the index.
        const QPersistentModelIndex index(view_->IndexOf(node));
        fw::Guard<Te3CustomTreeView> alive(this);
        ReportDeletion(node);
        if (!alive || !index.isValid())
            return;
        node = view_->ItemOf(index);
    }
    QTreeWidgetItem* parent = node->parent();
    // The selection does not wander to another node on its own.
    for (QTreeWidgetItem* p = view_->currentItem(); p; p = p->parent())
        if (p == node) {
            ++quiet_;
            view_->setCurrentItem(nullptr);
            --quiet_;
            break;
        }
    // Must come before delete, which frees the children this walk reads.
    Unindex(node);
    ++quiet_;
    delete node;
    --quiet_;
    // The parent may have lost its last child, so its state is refreshed.
    if (parent)
        UpdateState(parent);
}

void Te3CustomTreeView::ClearNodes()
{
    // Every node is reported, children before parents, before the model is cleared.
    if (OnDeletion) {
        fw::Guard<Te3CustomTreeView> alive(this);
        ReportDeletion(view_->invisibleRootItem());
        if (!alive)
            return;
    }
    ++quiet_;
    view_->clear();
    --quiet_;
    byId_.clear();
}

QTreeWidgetItem* Te3CustomTreeView::Selected() const
{
    return view_->currentItem();
}

bool Te3CustomTreeView::AllowChange(QTreeWidgetItem* node)
{
    // With no handler every change is allowed.
    bool allow = true;
    if (OnChangingNode)
        OnChangingNode(this, NodeId(node), allow);
    return allow;
}

void Te3CustomTreeView::CurrentChanged(QTreeWidgetItem* node, QTreeWidgetItem* previous)
{
    // quiet_ hides changes the code makes itself; a cleared selection (null node) is not reported.
    if (quiet_ || !node)
        return;
    fw::RunFromEventLoop([&] {
        if (autoExpand_ && !folding_) {
            // The node selected opens; the one left closes unless the new
            // one lies inside it.
            const QPersistentModelIndex index(view_->IndexOf(node));
            fw::Guard<Te3CustomTreeView> alive(this);
            bool inside = false;
            // inside becomes true when previous is an ancestor of node. From A to A/B, A stays
            // open.
            for (QTreeWidgetItem* p = node->parent(); p && previous; p = p->parent())
                inside = inside || p == previous;
            // CollapseNode may move a hidden selection, and it raises folding_ while doing so; the
            // new node is not inside previous here, so it stays selected.
            if (previous && !inside && previous != node)
                CollapseNode(previous);
            if (!alive || !index.isValid())
                return;
            ExpandNode(node);
            if (!alive || !index.isValid())
                return;
        }
        // With a delay, the report waits for changeTimer_. Starting a running QTimer restarts it,
        // so quick moves only fire after the last one.
        if (changeDelay_ > 0) {
            changeTimer_->start(changeDelay_);
            return;
        }
        if (OnChangeNode)
            OnChangeNode(this, NodeId(node));
    });
}

void Te3CustomTreeView::ReportChange()
{
    // Reports whichever node is selected when called, so a delayed report names the latest
    // selection.
    QTreeWidgetItem* node = Selected();
    if (!node || !OnChangeNode)
        return;
    fw::RunFromEventLoop([&] { OnChangeNode(this, NodeId(node)); });
}

bool Te3CustomTreeView::SelectNode(QTreeWidgetItem* node)
{
    if (!node)
        return false;
    // Reselecting the current node skips OnChangingNode and reports OnChangeNode at once, without
    // any delay.
    if (node == view_->currentItem()) {
        if (OnChangeNode)
            OnChangeNode(this, NodeId(node));
        return true;
    }
    const QPersistentModelIndex index(view_->IndexOf(node));
    fw::Guard<Te3CustomTreeView> alive(this);
    // The handler may veto, or delete the node or the view.
    if (!AllowChange(node) || !alive || !index.isValid())
        return false;
    // CurrentChanged then does the expanding and reporting.
    view_->setCurrentItem(node);
    return true;
}

bool Te3CustomTreeView::ExpandNode(QTreeWidgetItem* node)
{
    // Leaves and nodes already open return false and raise no events.
    if (!node || node->childCount() == 0 || node->isExpanded())
        return false;
    // The id is taken before the handlers run, so OnExpanded gets the same id OnExpanding got.
    const int32_t id = NodeId(node);
    const QPersistentModelIndex index(view_->IndexOf(node));
    fw::Guard<Te3CustomTreeView> alive(this);
    bool allow = true;
    if (OnExpanding)
        OnExpanding(this, id, allow);
    if (!allow || !alive || !index.isValid())
        return false;
    node->setExpanded(true);
    UpdateState(node);
    if (OnExpanded)
        OnExpanded(this, id);
    return true;
}

bool Te3CustomTreeView::CollapseNode(QTreeWidgetItem* node)
{
    if (!node || node->childCount() == 0 || !node->isExpanded())
        return false;
    const int32_t id = NodeId(node);
    const QPersistentModelIndex index(view_->IndexOf(node));
    fw::Guard<Te3CustomTreeView> alive(this);
    bool allow = true;
    if (OnCollapsing)
        OnCollapsing(this, id, allow);
    // With canCollapse_ off (ActCanCollapse "0"), every collapse is refused after OnCollapsing was
    // asked.
    if (!allow || !canCollapse_ || !alive || !index.isValid())
        return false;
    node->setExpanded(false);
    UpdateState(node);
    if (OnCollapsed)
        OnCollapsed(this, id);
    // Only when the node survived OnCollapsed is a selection hidden inside it moved up to it.
    if (alive && index.isValid())
        SelectFolded(view_->ItemOf(index));
    return true;
}

void Te3CustomTreeView::SelectFolded(QTreeWidgetItem* node)
{
    // A selection hidden inside the folded node moves to it, as the engine
    // allows; the move opens and closes nothing.
    QTreeWidgetItem* current = view_->currentItem();
    // The walk starts at the current node's parent, so only strict descendants of node count; a
    // current node equal to node stays as it is.
    QTreeWidgetItem* p = current ? current->parent() : nullptr;
    while (p && p != node)
        p = p->parent();
    if (!p)
        return;
    const QPersistentModelIndex index(view_->IndexOf(node));
    fw::Guard<Te3CustomTreeView> alive(this);
    if (!AllowChange(node) || !alive || !index.isValid())
        return;
    // folding_ keeps CurrentChanged from reopening the node that was just folded.
    ++folding_;
    view_->setCurrentItem(node);
    --folding_;
}

namespace {

// Every node that has children, in pre-order, as indexes that notice when a
// reply deletes the node meanwhile.
template <class IndexOf>
std::vector<QPersistentModelIndex> Parents(QTreeWidget& tree, IndexOf indexOf)
{
    // Children are pushed in reverse so that popping yields pre-order; leaves are skipped. The
    // indexes are taken up front so that nodes deleted by handlers turn invalid instead of
    // dangling.
    std::vector<QPersistentModelIndex> out;
    std::vector<QTreeWidgetItem*> stack;
    for (int i = tree.topLevelItemCount() - 1; i >= 0; --i)
        stack.push_back(tree.topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem* n = stack.back();
        stack.pop_back();
        if (n->childCount() == 0)
            continue;
        out.emplace_back(indexOf(n));
        for (int i = n->childCount() - 1; i >= 0; --i)
            stack.push_back(n->child(i));
    }
    return out;
}

} // namespace

void Te3CustomTreeView::FullExpand()
{
    fw::Guard<Te3CustomTreeView> alive(this);
    // Only nodes that had children at the start are visited, each parent before its children;
    // nodes added by handlers meanwhile are not expanded.
    for (const QPersistentModelIndex& index :
         Parents(*view_, [this](QTreeWidgetItem* n) { return view_->IndexOf(n); })) {
        if (!alive)
            return;
        if (index.isValid())
            ExpandNode(view_->ItemOf(index));
    }
}

void Te3CustomTreeView::FullCollapse()
{
    fw::Guard<Te3CustomTreeView> alive(this);
    for (const QPersistentModelIndex& index :
         Parents(*view_, [this](QTreeWidgetItem* n) { return view_->IndexOf(n); })) {
        // Stops as soon as a handler destroyed the view.
        if (!alive)
            return;
        if (index.isValid())
            CollapseNode(view_->ItemOf(index));
    }
}

QWidget* Te3CustomTreeView::NodeEditor() const
{
    return view_->Editor();
}

QLineEdit* Te3CustomTreeView::NodeLineEditor() const
{
    return qobject_cast<QLineEdit*>(view_->Editor());
}

EditCommandState Te3CustomTreeView::GetEditState() const
{
    // An empty state while no line editor is open.
    if (!NodeLineEditor())
        return {};
    // The node's text is never read-only while it is edited, and selecting
    // it all is always offered.
    EditCommandState s = LineEditCommands::GetEditState();
    s.readOnly = false;
    s.wholeTextSelected = false;
    return s;
}

void Te3CustomTreeView::StartEdit(QTreeWidgetItem* node)
{
    // Nothing happens in a read-only tree; the scroll keeps the editor in view.
    if (!node || readOnly_)
        return;
    view_->scrollToItem(node);
    view_->editItem(node, 0);
}

void Te3CustomTreeView::EditStarted(QTreeWidgetItem* node)
{
    // A limit of 0 or less leaves the editor's length unbounded.
    if (auto* line = qobject_cast<QLineEdit*>(NodeEditor()); line && maxTextLen_ > 0)
        line->setMaxLength(maxTextLen_);
    if (OnEditingNode)
        OnEditingNode(this, NodeId(node));
}

void Te3CustomTreeView::EditCancelled(QTreeWidgetItem* node)
{
    if (OnCancelEdit)
        OnCancelEdit(this, NodeId(node));
}

std::string Te3CustomTreeView::EditedText(const std::string& text) const
{
    QString t = QString::fromStdString(text);
    // Truncation counts UTF-16 units and comes before cleaning. With a limit of 5, " ab  cd"
    // becomes " ab  " and then "ab".
    if (maxTextLen_ > 0 && t.size() > maxTextLen_)
        t.truncate(maxTextLen_);
    return cleanText_ ? CleanBlanks(t) : t.toStdString();
}

void Te3CustomTreeView::NodeEdited(QTreeWidgetItem* node, const std::string& text)
{
    std::string edited = EditedText(text);
    // The cleaned text is set before the handler runs, so the node already shows it. The handler
    // may change edited, which is applied only if the node and the view survive; SetNodeText skips
    // the second call when nothing changed.
    SetNodeText(node, QString::fromStdString(edited));
    if (!OnEditedNode)
        return;
    const QPersistentModelIndex index(view_->IndexOf(node));
    fw::Guard<Te3CustomTreeView> alive(this);
    OnEditedNode(this, NodeId(node), edited);
    if (alive && index.isValid())
        SetNodeText(view_->ItemOf(index), QString::fromStdString(edited));
}

void Te3CustomTreeView::SetNodeText(QTreeWidgetItem* node, const QString& text)
{
    if (node->text(0) == text)
        return;
    node->setText(0, text);
    // Only the node's own level is re-sorted, not deeper levels.
    if (SortsByText())
        SortLevels(node->parent() ? node->parent() : view_->invisibleRootItem(), false);
}

int32_t Te3CustomTreeView::CompareNodes(const QTreeWidgetItem* a, const QTreeWidgetItem* b)
{
    // The handler is always asked with data 0; without one, texts compare by locale.
    if (OnCompare) {
        int32_t compare = 0;
        OnCompare(this, NodeId(a), NodeId(b), 0, compare);
        return compare;
    }
    return QString::localeAwareCompare(a->text(0), b->text(0));
}

void Te3CustomTreeView::SortLevels(QTreeWidgetItem* parent, bool recursive)
{
    // The model's own sort keeps the selection, the expanded nodes and
    // every index held meanwhile.
    const auto previous = std::exchange(
        Node::order, [this](const QTreeWidgetItem& a, const QTreeWidgetItem& b) { return CompareNodes(&a, &b) < 0; });
    u3::ScopeExit restore {[saved = previous]() mutable { Node::order = std::move(saved); }};
    ++quiet_;
    std::vector<QTreeWidgetItem*> levels {parent};
    while (!levels.empty()) {
        QTreeWidgetItem* level = levels.back();
        levels.pop_back();
        // Levels with fewer than two children are left alone.
        if (level->childCount() > 1)
            level->sortChildren(0, Qt::AscendingOrder);
        if (recursive)
            for (int i = 0; i < level->childCount(); ++i)
                levels.push_back(level->child(i));
    }
    --quiet_;
}

void Te3CustomTreeView::SetSortType(TSortType value)
{
    sortType_ = value;
    const bool byData = value == TSortType::stData || value == TSortType::stBoth;
    // Re-sorts the whole tree when sorting by text, or by data with an OnCompare handler; other
    // cases keep the current order.
    if (SortsByText() || (byData && OnCompare))
        SortLevels(view_->invisibleRootItem(), true);
}

std::string Te3CustomTreeView::HiddenText(QTreeWidgetItem* node) const
{
    return view_->HiddenText(node).toStdString();
}

bool Te3CustomTreeView::HidesSelectionNow() const
{
    // The selection is hidden only while hideSelection_ is on and the view lacks focus.
    return hideSelection_ && !view_->hasFocus();
}

bool Te3CustomTreeView::AskImages(QTreeWidgetItem* node, bool selected)
{
    // Returns true at once when there is no image list, or no handler that applies to this node.
    if (!GetImages() || (!OnGetImageIndex && !(selected && OnGetSelectedIndex)))
        return true;
    const QPersistentModelIndex index(view_->IndexOf(node));
    fw::Guard<Te3CustomTreeView> alive(this);
    // Starts from the stored index (0 when unset) and stores what the handler leaves. It returns
    // false when the node or the view died meanwhile, so the caller must stop using node.
    const auto ask = [&](const TNodeImageEvent& handler, int role) {
        int32_t image = node->data(0, role).toInt();
        fw::RunFromEventLoop([&] { handler(this, NodeId(node), image); });
        if (!alive || !index.isValid())
            return false;
        node->setData(0, role, image);
        return true;
    };
    if (OnGetImageIndex && !ask(OnGetImageIndex, ImageRole))
        return false;
    // The selected-image handler is asked only for selected nodes.
    if (selected && OnGetSelectedIndex && !ask(OnGetSelectedIndex, SelectedImageRole))
        return false;
    return true;
}

bool Te3CustomTreeView::CustomDrawNode(QTreeWidgetItem* node, QStyleOptionViewItem& option)
{
    if (!OnCustomDrawItem)
        return true;
    const QPersistentModelIndex index(view_->IndexOf(node));
    fw::Guard<Te3CustomTreeView> alive(this);
    // The look starts from the current font weight, the node's usual colour and its selection
    // state.
    const NodeLook usual = LookOf(node);
    TNodeDrawLook look;
    look.bold = option.font.bold();
    look.ownColor = usual.ownColor;
    look.textColor = usual.color;
    look.selected = option.state & QStyle::State_Selected;
    bool defaultDraw = true;
    fw::RunFromEventLoop([&] { OnCustomDrawItem(this, NodeId(node), look, defaultDraw); });
    // false tells the caller not to draw: the handler cleared defaultDraw, or the node or view is
    // gone.
    if (!alive || !index.isValid() || !defaultDraw)
        return false;
    option.font.setBold(look.bold);
    // Selected nodes keep the palette's text colour even when the handler set its own.
    if (look.ownColor && !(option.state & QStyle::State_Selected))
        option.palette.setColor(QPalette::Text, fw::ToQColor(look.textColor));
    return true;
}

// --- the engine's actions -------------------------------------------------------------

QTreeWidgetItem* Te3CustomTreeView::NodeOfField(const std::string& field) const
{
    // An empty field means the selected node; a field that isn't a number raises.
    if (field.empty())
        return Selected();
    return FindNode(StrictInteger(field));
}

void Te3CustomTreeView::ActAddChild(const std::string& value)
{
    // The value is "parent<|>id<|>text<|>image". A parent id with no node adds the node at the top
    // level, and a parent or id that isn't a number raises.
    const auto fields = FirstFields<4>(value);
    const int32_t parentId = StrictInteger(fields[0]);
    const int32_t id = StrictInteger(fields[1]);
    const int32_t image = ImageIndexOf(std::string(fields[3]));
    AddNode(FindNode(parentId), id, std::string(fields[2]), image);
}

void Te3CustomTreeView::ActSelectNode(const std::string& value)
{
    // An unknown id does nothing.
    if (QTreeWidgetItem* node = NodeOfField(Field(value, 0)))
        SelectNode(node);
}

void Te3CustomTreeView::ActSelNodeText(const std::string& value)
{
    // The whole value is the new text; it is not split into fields.
    if (QTreeWidgetItem* node = Selected())
        SetNodeText(node, QString::fromStdString(value));
}

void Te3CustomTreeView::ActSetNodeText(const std::string& value)
{
    // An id that isn't a number is looked up as -1.
    if (QTreeWidgetItem* node = FindNode(IntegerOr(Field(value, 0), -1)))
        SetNodeText(node, QString::fromStdString(Field(value, 1)));
}

void Te3CustomTreeView::ActDelete(const std::string& value)
{
    // An empty field deletes the selected node.
    DeleteNode(NodeOfField(Field(value, 0)));
}

void Te3CustomTreeView::ActEditText(const std::string& value)
{
    // Ignored while a node is being edited.
    if (IsEditing())
        return;
    QTreeWidgetItem* node = NodeOfField(Field(value, 0));
    if (!node)
        return;
    fw::Guard<Te3CustomTreeView> alive(this);
    const QPersistentModelIndex index(view_->IndexOf(node));
    // The edit starts whether or not the selection was allowed, as long as the node and the view
    // survive.
    SelectNode(node);
    if (alive && index.isValid())
        StartEdit(node);
}

void Te3CustomTreeView::ActClear(const std::string&)
{
    ClearNodes();
}

void Te3CustomTreeView::ActFullExpand(const std::string&)
{
    FullExpand();
}

void Te3CustomTreeView::ActFullCollapse(const std::string&)
{
    FullCollapse();
}

void Te3CustomTreeView::SortChildren(QTreeWidgetItem* root, const std::unordered_map<std::string, int32_t>& rank,
                                     int32_t missingRank, bool ranked)
{
    struct Key {
        QTreeWidgetItem* node;
        int32_t rank;
        QString text;
    };
    // Ranks are keyed by the node id as decimal text; ids absent from rank get missingRank.
    const auto rankOf = [&](const QTreeWidgetItem* node) {
        const auto it = rank.find(std::to_string(NodeId(node)));
        return it == rank.end() ? missingRank : it->second;
    };
    // Expanded children are recorded and reopened at the end, since taking and re-adding children
    // drops their expanded state in the view.
    std::vector<QTreeWidgetItem*> expanded;
    std::vector<QTreeWidgetItem*> parents {root};
    while (!parents.empty()) {
        QTreeWidgetItem* parent = parents.back();
        parents.pop_back();
        if (parent->childCount() == 0)
            continue;
        std::vector<Key> keys;
        keys.reserve(static_cast<size_t>(parent->childCount()));
        for (int i = 0; i < parent->childCount(); ++i) {
            QTreeWidgetItem* child = parent->child(i);
            // Unranked, every key has rank 0, so only the text decides.
            keys.push_back({child, ranked ? rankOf(child) : 0, child->text(0)});
            if (child->isExpanded())
                expanded.push_back(child);
        }
        // The stable sort keeps the present order among equal keys.
        std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
            if (ranked && a.rank != b.rank)
                return a.rank < b.rank;
            return QString::localeAwareCompare(a.text, b.text) < 0;
        });
        const QList<QTreeWidgetItem*> taken = parent->takeChildren();
        QList<QTreeWidgetItem*> sorted;
        sorted.reserve(taken.size());
        for (const Key& k : keys) {
            sorted.append(k.node);
            // Each child is queued so that every level below root gets sorted. The node pointers
            // stay the same, so byId_ needs no change.
            parents.push_back(k.node);
        }
        parent->addChildren(sorted);
    }
    for (QTreeWidgetItem* node : expanded)
        node->setExpanded(true);
}

void Te3CustomTreeView::ActSortFolders(const std::string& value)
{
    std::string text;
    text.reserve(value.size());
    // "||" separates lines: "5||3||-1" gives the lines "5", "3" and "-1".
    for (size_t i = 0; i < value.size(); ++i) {
        if (value.compare(i, 2, "||") == 0) {
            text += '\n';
            ++i;
        } else {
            text += value[i];
        }
    }
    folderOrder_ = u3::SplitTextLines(text);
    std::unordered_map<std::string, int32_t> rank;
    // emplace keeps the first rank of a repeated id.
    for (size_t i = 0; i < folderOrder_.size(); ++i)
        rank.emplace(folderOrder_[i], static_cast<int32_t>(i));
    const auto minus = rank.find("-1");
    // A "-1" line places unlisted nodes at its position. In the example they get rank 2, after 5
    // and 3; without such a line they get rank -1 and come before every listed node.
    const int32_t missing = minus == rank.end() ? -1 : minus->second;
    // The current node is set again after the sort, with quiet_ raised so no change is reported.
    QTreeWidgetItem* current = view_->currentItem();
    ++quiet_;
    // An empty list sorts by text alone.
    SortChildren(view_->invisibleRootItem(), rank, missing, !folderOrder_.empty());
    if (current)
        view_->setCurrentItem(current);
    --quiet_;
}

void Te3CustomTreeView::ActImage(const std::string& value)
{
    // The value is "id<|>image"; an id that isn't a number is looked up as -1.
    if (QTreeWidgetItem* node = FindNode(IntegerOr(Field(value, 0), -1)))
        SetNodeImage(node, ImageIndexOf(Field(value, 1)));
}

void Te3CustomTreeView::ActImageWidth(const std::string& value)
{
    // Text that isn't a number keeps the current width.
    SetImageSize(IntegerOr(value, GetImageWidth()), GetImageHeight());
}

void Te3CustomTreeView::ActImageHeight(const std::string& value)
{
    SetImageSize(GetImageWidth(), IntegerOr(value, GetImageHeight()));
}

void Te3CustomTreeView::ActShowImages(const std::string& value)
{
    // The arrow list is built once, on the first request for state images, and reused afterwards.
    if (!Field(value, 0).empty() && !stateArrows_) {
        stateArrows_ = std::make_unique<fw::TImageList>(nullptr);
        stateArrows_->SetWidth(ArrowSize);
        stateArrows_->SetHeight(ArrowSize);
        // Positions 0 and 1 hold the down arrow, position 2 the right arrow.
        for (const bool down : {true, true, false})
            stateArrows_->AddMasked(NamedBitmap(down ? "ARROWDOWN" : "ARROWRIGHT"), 0xFFFFFF);
    }
    // An empty first field removes the state images, and an empty second field removes the node
    // images.
    SetStateImages(Field(value, 0).empty() ? nullptr : stateArrows_.get());
    SetImages(Field(value, 1).empty() ? nullptr : nodeImages_.get());
    // Buttons and lines are turned off in every case.
    SetShowButtons(false);
    SetShowLines(false);
}

void Te3CustomTreeView::ActBoldRoots(const std::string& value)
{
    // Text that isn't a number gives 0; the repaint shows the change at once.
    boldRoots_ = IntegerOr(value, 0);
    view_->viewport()->update();
}

void Te3CustomTreeView::ActGrayNodes(const std::string& value)
{
    greyIds_.clear();
    // Each line is a node id as text; the new set replaces the old one.
    for (std::string& line : u3::SplitTextLines(value))
        greyIds_.insert(std::move(line));
    view_->viewport()->update();
}

void Te3CustomTreeView::ActPreventEmpty(const std::string& value)
{
    // Only exactly "1" turns cleaning on; anything else turns it off.
    cleanText_ = value == "1";
}

void Te3CustomTreeView::ActMaxTextLen(const std::string& value)
{
    // 0, a negative number or text that isn't a number means no limit.
    maxTextLen_ = IntegerOr(value, 0);
}

void Te3CustomTreeView::ActCanCollapse(const std::string& value)
{
    // Anything but exactly "0", including an empty value, allows collapsing.
    canCollapse_ = value != "0";
}

void Te3CustomTreeView::SetDragNodeId(const std::string& value)
{
    // Text that isn't a number gives -1.
    dragNodeId_ = IntegerOr(value, -1);
}

void Te3CustomTreeView::SetFocus()
{
    view_->setFocus(Qt::OtherFocusReason);
}

} // namespace e3
