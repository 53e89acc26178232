/*
 * Implements a tree control whose nodes live in a QTreeWidget view. A private delegate paints each
 * node as a state arrow from the state image list, then a picture from the image list, then text
 * made bold or recoloured by LookOf; text typed in an editor goes to NodeEdited through
 * fw::RunFromEventLoop. The delegate is installed the first time rows are inserted. TTreeNodes
 * counts and copies nodes by walking the items with explicit stacks. The control owns the view, a
 * name-keyed node image list and a single-shot change timer, and its destructor cuts the view's
 * and the timer's connections to it. Two class-info tables publish design properties, string
 * actions and events.
 */
#include "e3/trees/TreeView.h"

#include "e3/common/EngineImages.h"
#include "e3/common/NamedBitmaps.h"
#include "e3/common/OwnedWidget.h"
#include "e3/trees/TreeViewWidget.h"
#include "framework/ApplicationException.h"
#include "framework/Graphics.h"
#include "framework/StandardProps.h"
#include "u3/Exceptions.h"
#include "u3/StrLib.h"

#include <QApplication>
#include <QBitmap>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <utility>

namespace e3 {

using namespace tree_view;

namespace {

// Colour LookOf gives nodes listed in greyIds_ and, when boldRoots_ is 2, the two top levels.
constexpr fw::TColor GreyNode = 8421504;

// Counts ancestors: a top-level item has no parent, so it is depth 0 and its children are depth 1.
int Depth(const QTreeWidgetItem* node)
{
    int depth = 0;
    for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        ++depth;
    return depth;
}

// A null list or an index with no image gives a null pixmap, which callers test with isNull to
// draw nothing.
QPixmap Picture(const fw::TCustomImageList* list, int32_t index)
{
    const QImage image = list ? list->GetImage(index) : QImage();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace

// Draws a node with its state arrow, its picture, its weight and colour.
class Te3CustomTreeView::Delegate : public QStyledItemDelegate {
public:
    Delegate(Te3CustomTreeView* tree, QObject* parent) : QStyledItemDelegate(parent), tree_(tree) {}

    // Works on a copy of the option: option.rect keeps the full cell, from which the arrow and the
    // selection band start, while opt.rect is shifted and narrowed for the style.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        const fw::TCustomImageList* states = tree_->GetStateImages();
        const auto drawState = [&] {
            if (!states)
                return;
            const QPixmap state = Picture(states, index.data(StateRole).toInt());
            if (!state.isNull())
                painter->drawPixmap(option.rect.left(), option.rect.top() + (option.rect.height() - state.height()) / 2,
                                    state);
        };
        // Leaves room for the arrow so the style draws picture and text to its right; sizeHint
        // adds the same width.
        if (states)
            opt.rect.setLeft(opt.rect.left() + states->GetWidth());
        QTreeWidgetItem* item = tree_->view_->ItemOf(index);
        // When AskImages refuses, the node is not painted at all, not even its arrow.
        if (item && !tree_->AskImages(item, opt.state & QStyle::State_Selected))
            return;
        initStyleOption(&opt, index);
        // A custom draw that refuses the default drawing still gets the arrow.
        if (item && !tree_->CustomDrawNode(item, opt)) {
            drawState();
            return;
        }
        // Without a whole-row selection only the node's picture and text
        // are highlighted.
        if (!tree_->RowSelects()) {
            // Narrows the cell to what the picture and text need, so the band below ends after the
            // text instead of at the row's edge.
            const int wanted = QStyledItemDelegate::sizeHint(option, index).width();
            if (wanted < opt.rect.width())
                opt.rect.setWidth(wanted);
        }
        // A selected node is one band from its arrow through its text, in
        // one colour: the style would box the text apart from the rest.
        const QRect band(option.rect.left(), opt.rect.top(), opt.rect.right() - option.rect.left() + 1,
                         opt.rect.height());
        // Highlight colours follow the view's focus, so a tree without focus shows its selection
        // in the inactive colours.
        const QPalette::ColorGroup group = tree_->view_->hasFocus() ? QPalette::Active : QPalette::Inactive;
        if (opt.state & QStyle::State_Selected) {
            painter->fillRect(band, option.palette.brush(group, QPalette::Highlight));
            // Selected is cleared so the style draws no highlight of its own over the band; only
            // the text colour is switched.
            opt.state &= ~QStyle::State_Selected;
            opt.palette.setColor(QPalette::Text, option.palette.color(group, QPalette::HighlightedText));
        }
        drawState();
        // The focus frame is the tree's own, drawn round the whole band.
        const bool focusFrame = tree_->view_->FramesFocus(index);
        // The style's own focus rectangle is suppressed so only the dotted frame round the band
        // appears.
        opt.state &= ~QStyle::State_HasFocus;
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        if (focusFrame) {
            painter->save();
            painter->setPen(QPen(option.palette.color(group, QPalette::Text), 1, Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            // Shrunk by one pixel so the one-pixel pen stays inside the band instead of touching
            // the next row.
            painter->drawRect(band.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }

    // Widens by the state image width to match the offset paint applies, so text is not clipped.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (const fw::TCustomImageList* states = tree_->GetStateImages())
            size.rwidth() += states->GetWidth();
        return size;
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // A limit of zero or less leaves the editor's length unlimited.
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && tree_->maxTextLen_ > 0)
            line->setMaxLength(tree_->maxTextLen_);
        return editor;
    }

    // The model is never written here; the edited text reaches NodeEdited, which decides what
    // becomes of the node.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* item = tree_->view_->ItemOf(index);
        if (!line || !item)
            return;
        // Copied out of the editor before the handler runs.
        const std::string text = line->text().toStdString();
        fw::RunFromEventLoop([&] { tree_->NodeEdited(item, text); });
    }

protected:
    // Decoration is cleared first so the style draws no icon unless the image list yields a
    // picture below.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features &= ~QStyleOptionViewItem::HasDecoration;
        option->icon = QIcon();
        // Clearing Selected here also stops paint from filling a band, since paint tests the state
        // this leaves.
        if (tree_->HidesSelectionNow())
            option->state &= ~QStyle::State_Selected;
        if (option->state & QStyle::State_MouseOver) {
            if (tree_->hotTrack_) {
                option->font.setUnderline(true);
                option->palette.setColor(QPalette::Text, fw::ToQColor(fw::clHotLight));
            } else {
                // Without hot tracking the hover state is dropped so the style shows no hover
                // highlight.
                option->state &= ~QStyle::State_MouseOver;
            }
        }
        if (const fw::TCustomImageList* images = tree_->GetImages()) {
            // A selected node shows its SelectedImageRole picture, any other its ImageRole
            // picture.
            const int image =
                index.data(option->state & QStyle::State_Selected ? SelectedImageRole : ImageRole).toInt();
            const QPixmap picture = Picture(images, image);
            if (!picture.isNull()) {
                option->features |= QStyleOptionViewItem::HasDecoration;
                option->icon = QIcon(picture);
                option->decorationSize = QSize(images->GetWidth(), images->GetHeight());
            }
        }
        const QTreeWidgetItem* item = tree_->view_->ItemOf(index);
        if (!item)
            return;
        const NodeLook look = tree_->LookOf(item);
        if (look.bold)
            option->font.setBold(true);
        // Selected nodes keep the highlighted-text colour paint gives them.
        if (look.ownColor && !(option->state & QStyle::State_Selected))
            option->palette.setColor(QPalette::Text, fw::ToQColor(look.color));
    }

private:
    Te3CustomTreeView* tree_;
};

// The delegate is made once, on the first insertion, and only when an owner exists; parenting it
// to the view ties its lifetime to the view.
void Te3CustomTreeView::View::rowsInserted(const QModelIndex& parent, int start, int end)
{
    if (!nodeDelegate_ && owner_) {
        nodeDelegate_ = true;
        setItemDelegate(new Delegate(owner_, this));
    }
    QTreeWidget::rowsInserted(parent, start, end);
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& TTreeNodes::StaticClass()
{
    static const fw::TClassInfo info {"TTreeNodes", &fw::TPersistent::StaticClass(), {}};
    return info;
}

// Counts nodes at every depth, not only the top level: the invisible root contributes its children
// but is never counted itself. Two top nodes, one with three children, give 2 + 3 = 5.
int32_t TTreeNodes::GetCount() const
{
    int32_t count = 0;
    std::vector<QTreeWidgetItem*> stack {tree_.Tree()->invisibleRootItem()};
    while (!stack.empty()) {
        QTreeWidgetItem* n = stack.back();
        stack.pop_back();
        count += n->childCount();
        for (int i = 0; i < n->childCount(); ++i)
            stack.push_back(n->child(i));
    }
    return count;
}

// Assigning a node list to itself does nothing.
void TTreeNodes::Assign(const TTreeNodes& source)
{
    if (&source == this)
        return;
    // Clearing and adding nodes run handlers that may destroy this tree; alive is checked after
    // each such call.
    fw::Guard<Te3CustomTreeView> alive(&tree_);
    tree_.ClearNodes();
    if (!alive)
        return;
    // Copied first, so that handlers running while nodes are added see
    // neither a half-copied source nor a source they changed.
    struct Copy {
        int32_t id;
        std::string text;
        int32_t image;
        int32_t selectedImage;
        bool expanded;
        int parent; // index into the copies, -1 for the top level
    };
    std::vector<Copy> copies;
    std::vector<std::pair<QTreeWidgetItem*, int>> stack;
    QTreeWidgetItem* root = source.tree_.Tree()->invisibleRootItem();
    // Children are pushed in reverse so they pop in display order: the copy is pre-order and each
    // parent precedes its children. A(B, C), D becomes A, B, C, D with parents -1, 0, 0, -1.
    for (int i = root->childCount() - 1; i >= 0; --i)
        stack.emplace_back(root->child(i), -1);
    while (!stack.empty()) {
        auto [n, parent] = stack.back();
        stack.pop_back();
        copies.push_back({Te3CustomTreeView::NodeId(n), n->text(0).toStdString(), Te3CustomTreeView::NodeImage(n),
                          n->data(0, SelectedImageRole).toInt(), n->isExpanded(), parent});
        const int self = static_cast<int>(copies.size() - 1);
        for (int i = n->childCount() - 1; i >= 0; --i)
            stack.emplace_back(n->child(i), self);
    }
    // Persistent indexes follow nodes that handlers move, and turn invalid when a handler deletes
    // one; made stays aligned one to one with copies.
    std::vector<QPersistentModelIndex> made;
    made.reserve(copies.size());
    for (const Copy& c : copies) {
        QTreeWidgetItem* parent = nullptr;
        if (c.parent >= 0) {
            const QPersistentModelIndex& p = made[static_cast<size_t>(c.parent)];
            parent = p.isValid() ? tree_.view_->ItemOf(p) : nullptr;
            if (!parent) { // a handler deleted it meanwhile
                made.emplace_back();
                continue;
            }
        }
        // AddNode takes only one picture; the selected picture is stored afterwards.
        QTreeWidgetItem* node = tree_.AddNode(parent, c.id, c.text, c.image);
        if (!alive)
            return;
        // A node that was not made leaves an invalid entry, so its children are skipped by the
        // parent check above.
        made.emplace_back(node ? tree_.view_->IndexOf(node) : QModelIndex());
        if (node)
            node->setData(0, SelectedImageRole, c.selectedImage);
    }
    // Expansion waits until every node exists, because UpdateState picks the arrow from the final
    // child count and expanded flag.
    for (size_t i = 0; i < copies.size(); ++i)
        if (copies[i].expanded && made[i].isValid()) {
            QTreeWidgetItem* node = tree_.view_->ItemOf(made[i]);
            node->setExpanded(true);
            tree_.UpdateState(node);
        }
}

const fw::TClassInfo& Te3CustomTreeView::StaticClass()
{
    static const fw::TClassInfo info {"Te3CustomTreeView", &fw::TWinControl::StaticClass(), {}};
    return info;
}

Te3CustomTreeView::Te3CustomTreeView(fw::TComponent* owner)
    : Te3Control(owner, {kHintWords, &Te3TreeView::StaticClass}, EnabledRule::plain)
    , view_(new View(this))
    , nodeImages_(std::make_unique<fw::TImageList>(nullptr))
    , items_(std::make_unique<TTreeNodes>(*this))
{
    // Node pictures default to 20 by 20 until SetImageSize changes them.
    nodeImages_->SetWidth(20);
    nodeImages_->SetHeight(20);
    // The colour first, so that the window gets its palette once, under its
    // parent when the reader places it at once.
    SetColor(fw::clWindow);
    LetColourWaitForParent();
    OwnWidget(view_);
    SetTabStop(true);
    // Default size for a new control.
    SetBounds(0, 0, 121, 97);
    // The view is the connection's context, so the connection ends when the view is destroyed.
    QObject::connect(
        view_, &QTreeWidget::currentItemChanged, view_,
        [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { CurrentChanged(current, previous); });
    // Owned by the view; single-shot, so each start gives at most one ReportChange.
    changeTimer_ = new QTimer(view_);
    changeTimer_->setSingleShot(true);
    QObject::connect(changeTimer_, &QTimer::timeout, changeTimer_, [this] { ReportChange(); });
}

Te3CustomTreeView::~Te3CustomTreeView()
{
    // The window outlives this object by a moment; what it still reports
    // (clearing its items moves the current one) reaches no one.
    QObject::disconnect(view_, &QTreeWidget::currentItemChanged, view_, nullptr);
    // Stopped and disconnected so a pending timeout cannot call ReportChange on this destroyed
    // object.
    changeTimer_->stop();
    QObject::disconnect(changeTimer_, nullptr, nullptr, nullptr);
}

// A null list is ignored; otherwise the nodes are copied into this tree's own list.
void Te3CustomTreeView::SetItems(TTreeNodes* value)
{
    if (value)
        items_->Assign(*value);
}

void Te3CustomTreeView::SetImages(fw::TCustomImageList* value)
{
    images_ = value;
    // Relayout makes the view's icon size follow the new list.
    Relayout();
}

void Te3CustomTreeView::SetStateImages(fw::TCustomImageList* value)
{
    stateImages_ = value;
    // Arrows are refreshed for every node only while shown, since UpdateState ignores nodes
    // otherwise.
    if (ShowsStateArrows())
        UpdateStates(view_->invisibleRootItem());
    Relayout();
}

QTreeWidget* Te3CustomTreeView::Tree() const
{
    return view_;
}

bool Te3CustomTreeView::DragOver(fw::TObject* source, int32_t x, int32_t y, fw::TDragState state)
{
    // x and y are in the view's coordinates, but itemAt expects the viewport's.
    const QPoint pos = view_->viewport()->mapFrom(view_, QPoint(x, y));
    QTreeWidgetItem* node = view_->itemAt(pos);
    // -1 when the pointer is over no node.
    dragNodeId_ = node ? NodeId(node) : -1;
    return fw::TWinControl::DragOver(source, x, y, state);
}

// --- pictures --------------------------------------------------------------------

int32_t Te3CustomTreeView::ImageIndexOf(const std::string& name)
{
    // Names are cached upper-cased, so lookups ignore case.
    if (name.empty()) // no name is ever stored empty
        return -1;
    const std::string key = u3::UpperCase(name);
    if (const auto it = imageNames_.find(key); it != imageNames_.end())
        return it->second;
    // Blank names and pictures that fail to load are not cached, so each later call tries again.
    if (u3::Trim(name).empty())
        return -1;
    // A copy: the client's cached picture stays as it is.
    const QImage picture = EngineImage(name);
    if (picture.isNull())
        return -1;
    // Added with a mask colour, so that colour is drawn transparent.
    const int32_t index = nodeImages_->AddMasked(picture, 0xFFFFFF);
    imageNames_.emplace(key, index);
    return index;
}

void Te3CustomTreeView::SetImageSize(int32_t width, int32_t height)
{
    // The list and the name cache are cleared together, since cached indexes point into the list.
    nodeImages_->Clear();
    nodeImages_->SetWidth(width);
    nodeImages_->SetHeight(height);
    imageNames_.clear();
    Relayout();
}

void Te3CustomTreeView::SetNodeImage(QTreeWidgetItem* node, int32_t index)
{
    // Node types set both pictures through SetImages; other items get the same index in both
    // roles.
    if (auto* n = dynamic_cast<Node*>(node)) {
        n->SetImages(index);
    } else {
        node->setData(0, ImageRole, index);
        node->setData(0, SelectedImageRole, index);
    }
}

void Te3CustomTreeView::UpdateState(QTreeWidgetItem* node)
{
    if (!node || !ShowsStateArrows())
        return;
    // 3 for a leaf, 1 for an expanded node with children, 2 for a collapsed one; the value picks
    // the picture in the state image list.
    const int state = node->childCount() == 0 ? 3 : node->isExpanded() ? 1 : 2;
    // Writes only on change, so unchanged nodes cause no item update.
    if (node->data(0, StateRole).toInt() != state)
        node->setData(0, StateRole, state);
}

// Updates the given node and all its descendants; the invisible root has no arrow and is skipped.
void Te3CustomTreeView::UpdateStates(QTreeWidgetItem* node)
{
    std::vector<QTreeWidgetItem*> stack {node};
    while (!stack.empty()) {
        QTreeWidgetItem* n = stack.back();
        stack.pop_back();
        if (n != view_->invisibleRootItem())
            UpdateState(n);
        for (int i = 0; i < n->childCount(); ++i)
            stack.push_back(n->child(i));
    }
}

void Te3CustomTreeView::Relayout()
{
    const fw::TCustomImageList* images = GetImages();
    // An empty size when no image list is set.
    view_->setIconSize(images ? QSize(images->GetWidth(), images->GetHeight()) : QSize());
    // Recomputes the layout so row heights follow the new picture size.
    view_->doItemsLayout();
    view_->viewport()->update();
}

// --- drawing -------------------------------------------------------------------------

bool Te3CustomTreeView::IsGrey(int32_t id) const
{
    // Grey ids are kept as decimal strings, so the id is converted before lookup.
    return greyIds_.count(std::to_string(id)) > 0;
}

Te3CustomTreeView::NodeLook Te3CustomTreeView::LookOf(const QTreeWidgetItem* node) const
{
    NodeLook look;
    // With neither bold roots nor grey ids, the node keeps the view's font and colour.
    if (boldRoots_ == 0 && greyIds_.empty())
        return look;
    const int depth = Depth(node);
    // Once either feature is on, every node carries its own colour, so non-grey nodes get colour 0
    // rather than the palette's text colour.
    look.ownColor = true;
    // Mode 2 makes depths 0 and 1 bold and grey and ignores greyIds_.
    if (boldRoots_ == 2) {
        look.bold = depth < 2;
        look.color = depth < 2 ? GreyNode : 0;
        return look;
    }
    // Mode 1 makes only top-level nodes bold; grey still comes from greyIds_.
    look.bold = boldRoots_ == 1 && depth == 0;
    look.color = IsGrey(NodeId(node)) ? GreyNode : 0;
    return look;
}

// --- design properties -------------------------------------------------------------

void Te3CustomTreeView::SetReadOnly(bool value)
{
    readOnly_ = value;
    // When editable, editing starts with the edit key or a click on an already selected node.
    view_->setEditTriggers(value ? QAbstractItemView::NoEditTriggers
                                 : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

void Te3CustomTreeView::SetShowButtons(bool value)
{
    // Only stores the flag and repaints; the view's settings are not changed.
    showButtons_ = value;
    view_->viewport()->update();
}

void Te3CustomTreeView::SetShowLines(bool value)
{
    showLines_ = value;
    view_->viewport()->update();
}

void Te3CustomTreeView::SetHideSelection(bool value)
{
    hideSelection_ = value;
    view_->viewport()->update();
}

void Te3CustomTreeView::SetHotTrack(bool value)
{
    hotTrack_ = value;
    // Hover events are what give the delegate the MouseOver state it underlines.
    view_->viewport()->setAttribute(Qt::WA_Hover, value);
    view_->viewport()->update();
}

void Te3CustomTreeView::SetRowSelect(bool value)
{
    rowSelect_ = value;
    view_->viewport()->update();
}

bool Te3CustomTreeView::GetShowRoot() const
{
    return view_->rootIsDecorated();
}

void Te3CustomTreeView::SetShowRoot(bool value)
{
    view_->setRootIsDecorated(value);
}

int32_t Te3CustomTreeView::GetIndent() const
{
    return view_->indentation();
}

void Te3CustomTreeView::SetIndent(int32_t value)
{
    // A negative indent is treated as 0.
    view_->setIndentation(std::max(0, value));
}

void Te3CustomTreeView::SetMultiSelect(bool value)
{
    multiSelect_ = value;
    // Multi-select uses extended selection, single selection otherwise.
    view_->setSelectionMode(value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3TreeView::StaticClass()
{
    using C = Te3TreeView;
    namespace sp = fw::std_props;
    // Published properties of the plain tree, built once on first call; it inherits the base
    // tree's class info.
    static const fw::TClassInfo info {
        "Te3TreeView",
        &Te3CustomTreeView::StaticClass(),
        fw::TRows<Te3TreeView> {
            fw::prop::Boolean("AutoExpand", &C::GetAutoExpand, &C::SetAutoExpand),
            fw::prop::Integer("ChangeDelay", &C::GetChangeDelay, &C::SetChangeDelay),
            sp::Color(),
            sp::Enabled(),
            sp::Font(),
            fw::prop::Boolean("HideSelection", &C::GetHideSelection, &C::SetHideSelection),
            fw::prop::Boolean("HotTrack", &C::GetHotTrack, &C::SetHotTrack),
            fw::prop::Object("Images", fw::TCustomImageList::StaticClass(), &C::GetImages, &C::SetImages),
            fw::prop::Integer("Indent", &C::GetIndent, &C::SetIndent),
            fw::prop::Boolean("MultiSelect", &C::GetMultiSelect, &C::SetMultiSelect),
            fw::prop::Set("MultiSelectStyle", MultiSelectStyleType, &C::GetMultiSelectStyle, &C::SetMultiSelectStyle),
            fw::prop::Boolean("ReadOnly", &C::GetReadOnly, &C::SetReadOnly),
            fw::prop::Boolean("RightClickSelect", &C::GetRightClickSelect, &C::SetRightClickSelect),
            fw::prop::Boolean("RowSelect", &C::GetRowSelect, &C::SetRowSelect),
            fw::prop::Boolean("ShowButtons", &C::GetShowButtons, &C::SetShowButtons),
            fw::prop::Boolean("ShowLines", &C::GetShowLines, &C::SetShowLines),
            fw::prop::Boolean("ShowRoot", &C::GetShowRoot, &C::SetShowRoot),
            fw::prop::Enum("SortType", SortTypeType, &C::GetSortType, &C::SetSortType),
            fw::prop::Object("StateImages", fw::TCustomImageList::StaticClass(), &C::GetStateImages,
                             &C::SetStateImages),
            sp::TabOrder(),
            sp::TabStop(),
            sp::Visible(),
        },
        fw::MakeFactory<Te3TreeView>(),
    };
    return info;
}

const fw::TClassInfo& Te3_TreeView::StaticClass()
{
    using C = Te3_TreeView;
    namespace sp = fw::std_props;
    // Adds layout, drag, node list, string actions and events to Te3TreeView's table.
    static const fw::TClassInfo info {
        "Te3_TreeView",
        &Te3TreeView::StaticClass(),
        fw::TRows<Te3_TreeView> {
            sp::LayoutMembers(),
            sp::BevelMembers(),
            sp::DragMembers(),
            sp::ParentMembers(),
            fw::prop::Boolean("IsIconClick", &C::GetIsIconClick, nullptr),
            fw::prop::Object("Items", TTreeNodes::StaticClass(), &C::GetItems, &C::SetItems),
            fw::prop::Boolean("ToolTips", &C::GetToolTips, &C::SetToolTips),
            fw::prop::StringAction("_AddChild", &C::ActAddChild),
            fw::prop::StringAction("_SelectNode", &C::ActSelectNode),
            fw::prop::StringAction("_SelNodeText", &C::ActSelNodeText),
            fw::prop::StringAction("_SetNodeText", &C::ActSetNodeText),
            fw::prop::StringAction("_Delete", &C::ActDelete),
            fw::prop::StringAction("_EditText", &C::ActEditText),
            fw::prop::StringAction("_Clear", &C::ActClear),
            fw::prop::StringAction("_FullExpand", &C::ActFullExpand),
            fw::prop::StringAction("_FullCollapse", &C::ActFullCollapse),
            fw::prop::StringAction("_SortFolders", &C::ActSortFolders),
            fw::prop::StringAction("_Image", &C::ActImage),
            fw::prop::StringAction("_ImageWidth", &C::ActImageWidth),
            fw::prop::StringAction("_ImageHeight", &C::ActImageHeight),
            fw::prop::StringAction("_ShowImages", &C::ActShowImages),
            fw::prop::StringAction("_BoldRoots", &C::ActBoldRoots),
            fw::prop::StringAction("_GrayNodes", &C::ActGrayNodes),
            fw::prop::StringAction("_PreventEmpty", &C::ActPreventEmpty),
            fw::prop::StringAction("_MaxTextLen", &C::ActMaxTextLen),
            fw::prop::StringAction("_CanCollapse", &C::ActCanCollapse),
            fw::prop::String("_DragNodeID", &C::GetDragNodeId, &C::SetDragNodeId),
            fw::prop::StringAction("_SetFocus", &C::ActSetFocus),
            fw::prop::Event("OnChangeNode", NodeEventType, &C::OnChangeNode),
            fw::prop::Event("OnChange", NodeEventType, &C::OnChangeNode),
            fw::prop::Event("OnChangingNode", NodeAllowEventType, &C::OnChangingNode),
            fw::prop::Event("OnChanging", NodeAllowEventType, &C::OnChangingNode),
            fw::prop::Event("OnEditedNode", NodeEditedEventType, &C::OnEditedNode),
            fw::prop::Event("OnEdited", NodeEditedEventType, &C::OnEditedNode),
            fw::prop::Event("OnEditingNode", NodeEventType, &C::OnEditingNode),
            fw::prop::Event("OnEditing", NodeEventType, &C::OnEditingNode),
            fw::prop::Event("OnCancelEdit", NodeEventType, &C::OnCancelEdit),
            fw::prop::Event("OnCollapsed", NodeEventType, &C::OnCollapsed),
            fw::prop::Event("OnCollapsing", NodeAllowEventType, &C::OnCollapsing),
            fw::prop::Event("OnExpanded", NodeEventType, &C::OnExpanded),
            fw::prop::Event("OnExpanding", NodeAllowEventType, &C::OnExpanding),
            fw::prop::Event("OnCompare", NodeCompareEventType, &C::OnCompare),
            fw::prop::Event("OnAddition", NodeEventType, &C::OnAddition),
            fw::prop::Event("OnDeletion", NodeEventType, &C::OnDeletion),
            fw::prop::Event("OnGetImageIndex", NodeImageEventType, &C::OnGetImageIndex),
            fw::prop::Event("OnGetSelectedIndex", NodeImageEventType, &C::OnGetSelectedIndex),
            fw::prop::Event("OnCustomDraw", TreeCustomDrawEventType, &C::OnCustomDraw),
            fw::prop::Event("OnCustomDrawItem", NodeCustomDrawEventType, &C::OnCustomDrawItem),
            fw::prop::Event("OnCreateNodeClass", NodeClassEventType, &C::OnCreateNodeClass),
            sp::OnClick(),
            sp::OnContextPopup(),
            sp::OnDblClick(),
            sp::DragEvents(),
            sp::DockEvents(),
            sp::FocusEvents(),
            sp::KeyEvents(),
            sp::MouseEvents(),
        },
        fw::MakeFactory<Te3_TreeView>(),
    };
    return info;
}

} // namespace e3
