#include "e3/trees/TreeView.h"

#include "e3/common/EngineImages.h"
#include "e3/common/NamedBitmaps.h"
#include "e3/common/OwnedWidget.h"
#include "framework/ApplicationException.h"
#include "framework/Graphics.h"
#include "framework/StandardProps.h"
#include "u3/Exceptions.h"
#include "u3/ScopeExit.h"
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

namespace {

constexpr int IdRole = Qt::UserRole + 50;
constexpr int ImageRole = Qt::UserRole + 51;
constexpr int StateRole = Qt::UserRole + 52;
constexpr int SelectedImageRole = Qt::UserRole + 53;

constexpr fw::TColor GreyNode = 8421504;
constexpr int ArrowSize = NamedStateArrow;

// The framework's integer conversion: raises for anything but a number.
int32_t StrictInteger(std::string_view text)
{
    int64_t value = 0;
    if (!u3::TryStrToInt64(u3::Trim(text), value) || value < INT32_MIN || value > INT32_MAX)
        throw u3::EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return static_cast<int32_t>(value);
}

int32_t IntegerOr(const std::string& text, int32_t fallback)
{
    int64_t value = 0;
    if (!u3::TryStrToInt64(u3::Trim(text), value) || value < INT32_MIN || value > INT32_MAX)
        return fallback;
    return static_cast<int32_t>(value);
}

std::string Field(const std::string& value, int index)
{
    return u3::ValueFieldDef(value, index, "");
}

// The first N fields of a value, each what Field gives for its index, found
// in one pass and without copies (a tree is filled by thousands of values).
// The separator is looked for as the field scan does: after a partial match
// the scan goes on behind the mismatching character.
template <size_t N>
std::array<std::string_view, N> FirstFields(std::string_view s)
{
    static constexpr std::string_view separator = "<|>";
    std::array<std::string_view, N> fields {};
    if (s.empty())
        return fields;
    const size_t n = s.size();
    size_t count = 0;
    size_t start = 0;
    size_t p = 0;
    while (p < n && count < N) {
        p = s.find(separator[0], p);
        if (p == std::string_view::npos)
            break;
        size_t k = 1;
        while (k < separator.size() && p + k < n && s[p + k] == separator[k])
            ++k;
        if (k == separator.size()) {
            fields[count++] = s.substr(start, p - start);
            p += separator.size();
            start = p;
        } else {
            p += k + 1;
        }
    }
    if (count < N)
        fields[count] = s.substr(start);
    return fields;
}

int Depth(const QTreeWidgetItem* node)
{
    int depth = 0;
    for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        ++depth;
    return depth;
}

QPixmap Picture(const fw::TCustomImageList* list, int32_t index)
{
    const QImage image = list ? list->GetImage(index) : QImage();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

// A node keeps its id and picture index as members: they are set once per
// node, and the item's general role list costs an allocation and a search
// for each of them. Reading and writing them by role works as for any role.
class Node : public QTreeWidgetItem {
public:
    Node(int32_t id, int32_t image)
        : QTreeWidgetItem(UserType)
        , id_(id)
        , image_(image)
        , selected_(image)
    {
        setFlags(flags() | Qt::ItemIsEditable);
    }

    QVariant data(int column, int role) const override
    {
        if (column == 0 && role == IdRole)
            return id_;
        if (column == 0 && role == ImageRole)
            return image_;
        if (column == 0 && role == SelectedImageRole)
            return selected_;
        return QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant& value) override
    {
        if (column != 0 || (role != IdRole && role != ImageRole && role != SelectedImageRole)) {
            QTreeWidgetItem::setData(column, role, value);
            return;
        }
        int32_t& field = role == IdRole ? id_ : role == ImageRole ? image_ : selected_;
        const int32_t v = value.toInt();
        if (v == field)
            return;
        field = v;
        emitDataChanged();
    }

    // The picture drawn normally and while selected, told to the view once.
    void SetImages(int32_t image)
    {
        if (image == image_ && image == selected_)
            return;
        image_ = selected_ = image;
        emitDataChanged();
    }

    // Sorting a level asks the order in force, set for the sort's length.
    static inline std::function<bool(const QTreeWidgetItem&, const QTreeWidgetItem&)> order;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        return order ? order(*this, other) : QTreeWidgetItem::operator<(other);
    }

private:
    int32_t id_;
    int32_t image_;
    int32_t selected_;
};

std::string CleanBlanks(const QString& text)
{
    QString t = text;
    // Blanks and control characters go from both ends.
    qsizetype b = 0;
    while (b < t.size() && t[b].unicode() <= ' ')
        ++b;
    qsizetype e = t.size();
    while (e > b && t[e - 1].unicode() <= ' ')
        --e;
    t = t.mid(b, e - b);
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == QLatin1Char(' ') && !out.isEmpty() && out.back() == QLatin1Char(' '))
            continue;
        out.append(t[i]);
    }
    return out.toStdString();
}

} // namespace

// The Qt tree. Expanding, collapsing and every change of the selection by
// the user come here first, so that the engine can refuse them.
class Te3CustomTreeView::View : public OwnedWidget<QTreeWidget, Te3CustomTreeView> {
public:
    explicit View(Te3CustomTreeView* owner)
        : OwnedWidget(owner)
    {
        setColumnCount(1);
        setHeaderHidden(true);
        setUniformRowHeights(true);
        setItemsExpandable(false); // the engine decides every expansion
        setExpandsOnDoubleClick(false);
        setEditTriggers(EditKeyPressed | SelectedClicked);
        header()->setStretchLastSection(true);
    }

    QTreeWidgetItem* ItemOf(const QModelIndex& index) const { return itemFromIndex(index); }
    QModelIndex IndexOf(QTreeWidgetItem* item) const { return indexFromItem(item); }
    QWidget* Editor() const
    {
        const QModelIndex current = currentIndex();
        return current.isValid() && state() == EditingState ? indexWidget(current) : nullptr;
    }
    QRect IconRect(QTreeWidgetItem* item) const
    {
        const fw::TCustomImageList* images = owner_ ? owner_->GetImages() : nullptr;
        if (!images || NodeImage(item) < 0)
            return {};
        QRect r = visualRect(IndexOf(item));
        if (const fw::TCustomImageList* states = owner_->GetStateImages())
            r.setLeft(r.left() + states->GetWidth());
        return QRect(r.left() + 3, r.top(), images->GetWidth(), r.height());
    }

    // Where a node's state arrow is drawn; empty while the arrows are not
    // the state images.
    QRect StateRect(QTreeWidgetItem* item) const
    {
        if (!owner_ || !owner_->ShowsStateArrows())
            return {};
        const QRect r = visualRect(IndexOf(item));
        return QRect(r.left(), r.top(), owner_->GetStateImages()->GetWidth(), r.height());
    }

protected:
    bool InBranchArea(QTreeWidgetItem* item, const QPoint& pos) const
    {
        const QRect r = visualRect(IndexOf(item));
        return pos.x() < r.left() && pos.x() >= r.left() - indentation();
    }

    void Toggle(QTreeWidgetItem* item)
    {
        fw::RunFromEventLoop([&] {
            if (item->isExpanded())
                owner_->CollapseNode(item);
            else
                owner_->ExpandNode(item);
        });
    }

    // Asks the engine before the selection moves to item; false when it
    // refused or the control went away meanwhile.
    bool MayChangeTo(QTreeWidgetItem* item)
    {
        if (!item || item == currentItem())
            return true;
        fw::Guard<Te3CustomTreeView> alive(owner_);
        bool allow = true;
        fw::RunFromEventLoop([&] { allow = owner_->AllowChange(item); });
        return alive && owner_ && allow;
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (!owner_) {
            QTreeWidget::mousePressEvent(event);
            return;
        }
        const QPoint pos = event->position().toPoint();
        QTreeWidgetItem* item = itemAt(pos);
        owner_->iconClick_ = item && IconRect(item).contains(pos);
        if (item && InBranchArea(item, pos)) {
            if (item->childCount() > 0 && owner_->showButtons_ && event->button() == Qt::LeftButton)
                Toggle(item);
            return;
        }
        // The state arrows are the node's expand button.
        if (item && event->button() == Qt::LeftButton && item->childCount() > 0 && StateRect(item).contains(pos)) {
            Toggle(item);
            return;
        }
        if (event->button() == Qt::RightButton) {
            if (owner_->rightClickSelect_ && item)
                fw::RunFromEventLoop([&] { owner_->SelectNode(item); });
            return;
        }
        if (!MayChangeTo(item))
            return;
        QTreeWidget::mousePressEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        QTreeWidgetItem* item = owner_ ? itemAt(event->position().toPoint()) : nullptr;
        if (item && event->button() == Qt::LeftButton && item->childCount() > 0
            && !InBranchArea(item, event->position().toPoint())) {
            fw::Guard<Te3CustomTreeView> alive(owner_);
            Toggle(item);
            if (!alive)
                return;
        }
        QTreeWidget::mouseDoubleClickEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QTreeWidget::mouseReleaseEvent(event);
        viewport()->update();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        QTreeWidgetItem* item = currentItem();
        if (owner_ && item && state() != EditingState && event->modifiers() == Qt::NoModifier) {
            const bool expanded = item->isExpanded() && item->childCount() > 0;
            const bool collapsed = !item->isExpanded() && item->childCount() > 0;
            switch (event->key()) {
            case Qt::Key_Left:
                if (expanded) {
                    Toggle(item);
                    return;
                }
                break;
            case Qt::Key_Right:
                if (collapsed) {
                    Toggle(item);
                    return;
                }
                break;
            case Qt::Key_Plus:
                if (collapsed)
                    Toggle(item);
                return;
            case Qt::Key_Minus:
                if (expanded)
                    Toggle(item);
                return;
            default: break;
            }
        }
        QTreeWidget::keyPressEvent(event);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        // Taking the focus selects nothing.
        focusing_ = true;
        QTreeWidget::focusInEvent(event);
        focusing_ = false;
        viewport()->update();
    }

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        if (focusing_)
            return {};
        const QModelIndex next = QTreeWidget::moveCursor(action, modifiers);
        if (!owner_ || !next.isValid() || next == currentIndex())
            return next;
        return MayChangeTo(itemFromIndex(next)) ? next : currentIndex();
    }

    void keyboardSearch(const QString&) override
    {
        // Typing does not move the selection: every move is the engine's to allow.
    }

    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override
    {
        if (owner_) {
            if (owner_->RowSelects() && selectionModel()->isSelected(index) && !owner_->HidesSelectionNow())
                painter->fillRect(rect, palette().brush(hasFocus() ? QPalette::Active : QPalette::Inactive,
                                                         QPalette::Highlight));
            else
                // The style highlights the indentation of a selected node;
                // only whole-row selection shows there.
                painter->fillRect(rect, viewport()->palette().brush(QPalette::Base));
            if (owner_->showLines_)
                DrawLines(painter, rect, itemFromIndex(index));
        }
        if (!owner_ || owner_->showButtons_)
            QTreeWidget::drawBranches(painter, rect, index);
    }

    // Dotted lines join each node to its parent and its siblings: through
    // the indentation column of every ancestor that has a later sibling, and
    // into the node's own column.
    void DrawLines(QPainter* painter, const QRect& rect, QTreeWidgetItem* item) const
    {
        if (!item)
            return;
        const int indent = indentation();
        if (indent <= 0)
            return;
        const auto hasNext = [this](QTreeWidgetItem* n) {
            QTreeWidgetItem* p = n->parent();
            return p ? p->indexOfChild(n) < p->childCount() - 1 : indexOfTopLevelItem(n) < topLevelItemCount() - 1;
        };
        painter->save();
        painter->setPen(QPen(fw::ToQColor(fw::clGrayText), 1, Qt::DotLine));
        const int midY = rect.top() + rect.height() / 2;
        int column = rect.width() / indent - 1;
        for (QTreeWidgetItem* n = item; n && column >= 0; n = n->parent(), --column) {
            const int x = rect.left() + column * indent + indent / 2;
            if (n == item) {
                painter->drawLine(x, midY, rect.left() + (column + 1) * indent - 1, midY);
                const bool first = !n->parent() && indexOfTopLevelItem(n) == 0;
                painter->drawLine(x, first ? midY : rect.top(), x, hasNext(n) ? rect.bottom() : midY);
            } else if (hasNext(n)) {
                painter->drawLine(x, rect.top(), x, rect.bottom());
            }
        }
        painter->restore();
    }

    // Control and Shift extend a selection only as the multi-select style
    // allows, and only among siblings of the current node when it says so.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override
    {
        const auto* input = dynamic_cast<const QInputEvent*>(event);
        if (!owner_ || !owner_->multiSelect_ || !input)
            return QTreeWidget::selectionCommand(index, event);
        const TMultiSelectStyle style = owner_->multiSelectStyle_;
        Qt::KeyboardModifiers mods = input->modifiers();
        if (!(style & MultiSelectControl))
            mods &= ~Qt::ControlModifier;
        if (!(style & MultiSelectShift))
            mods &= ~Qt::ShiftModifier;
        if ((style & MultiSelectSiblingOnly) && currentIndex().isValid() && index.parent() != currentIndex().parent())
            mods &= ~(Qt::ControlModifier | Qt::ShiftModifier);
        if (mods == input->modifiers())
            return QTreeWidget::selectionCommand(index, event);
        if (const auto* mouse = dynamic_cast<const QMouseEvent*>(event)) {
            const QMouseEvent plain(mouse->type(), mouse->position(), mouse->scenePosition(), mouse->globalPosition(),
                                    mouse->button(), mouse->buttons(), mods);
            return QTreeWidget::selectionCommand(index, &plain);
        }
        if (const auto* key = dynamic_cast<const QKeyEvent*>(event)) {
            const QKeyEvent plain(key->type(), key->key(), mods, key->text());
            return QTreeWidget::selectionCommand(index, &plain);
        }
        return QTreeWidget::selectionCommand(index, event);
    }

    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override
    {
        QTreeWidget::setSelection(rect, command);
        if (!owner_ || !owner_->multiSelect_)
            return;
        const TMultiSelectStyle style = owner_->multiSelectStyle_;
        const QModelIndex current = currentIndex();
        // A range reaches the nodes inside collapsed ones unless only
        // visible nodes may be selected; only siblings of the current node
        // stay selected when selections keep to one level.
        if (!(style & MultiSelectVisibleOnly) && (command & QItemSelectionModel::Current)) {
            QItemSelection hidden;
            for (const QModelIndex& i : selectionModel()->selectedRows()) {
                QTreeWidgetItem* item = itemFromIndex(i);
                if (!item || item->isExpanded())
                    continue;
                std::vector<QTreeWidgetItem*> stack;
                for (int c = 0; c < item->childCount(); ++c)
                    stack.push_back(item->child(c));
                while (!stack.empty()) {
                    QTreeWidgetItem* n = stack.back();
                    stack.pop_back();
                    const QModelIndex ni = indexFromItem(n);
                    hidden.select(ni, ni);
                    for (int c = 0; c < n->childCount(); ++c)
                        stack.push_back(n->child(c));
                }
            }
            if (!hidden.isEmpty())
                selectionModel()->select(hidden, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        if ((style & MultiSelectSiblingOnly) && current.isValid()) {
            QItemSelection strangers;
            for (const QModelIndex& i : selectionModel()->selectedRows())
                if (i.parent() != current.parent())
                    strangers.select(i, i);
            if (!strangers.isEmpty())
                selectionModel()->select(strangers, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        }
    }

    bool viewportEvent(QEvent* event) override
    {
        if (owner_ && event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            const QString tip = owner_->toolTips_ ? HiddenText(itemAt(help->pos())) : QString();
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(indexFromItem(itemAt(help->pos()))));
            return true;
        }
        return QTreeWidget::viewportEvent(event);
    }

public:
    // The text of a node that the tree's width cuts off; empty when it shows whole.
    QString HiddenText(QTreeWidgetItem* item) const
    {
        if (!item)
            return {};
        const QModelIndex index = indexFromItem(item);
        const QRect shown = visualRect(index).intersected(viewport()->rect());
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const int wanted = visualRect(index).left() + itemDelegateForIndex(index)->sizeHint(option, index).width();
        return wanted > shown.right() + 1 ? item->text(0) : QString();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (owner_ && owner_->OnCustomDraw) {
            bool defaultDraw = true;
            fw::Guard<Te3CustomTreeView> alive(owner_);
            fw::RunFromEventLoop([&] { owner_->OnCustomDraw(owner_, viewport()->rect(), defaultDraw); });
            if (!alive || !owner_ || !defaultDraw)
                return;
        }
        QTreeWidget::paintEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QTreeWidget::focusOutEvent(event);
        viewport()->update();
    }

    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        if (owner_ && owner_->readOnly_)
            return false;
        const bool wasEditing = state() == EditingState;
        if (!QTreeWidget::edit(index, trigger, event))
            return false;
        if (owner_ && !wasEditing) {
            QTreeWidgetItem* item = itemFromIndex(index);
            fw::RunFromEventLoop([&] { owner_->EditStarted(item); });
        }
        return true;
    }

    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        QTreeWidgetItem* item = currentItem();
        QTreeWidget::closeEditor(editor, hint);
        if (owner_ && item && hint == QAbstractItemDelegate::RevertModelCache)
            fw::RunFromEventLoop([&] { owner_->EditCancelled(item); });
    }

    // The delegate comes with the first node: an empty tree has nothing to
    // draw, measure or edit, and changing a view's delegate costs about as
    // much as the rest of the control's set-up.
    void rowsInserted(const QModelIndex& parent, int start, int end) override;

private:
    bool focusing_ = false;
    bool nodeDelegate_ = false;
};

// Draws a node with its state arrow, its picture, its weight and colour.
class Te3CustomTreeView::Delegate : public QStyledItemDelegate {
public:
    Delegate(Te3CustomTreeView* tree, QObject* parent)
        : QStyledItemDelegate(parent)
        , tree_(tree)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        if (const fw::TCustomImageList* states = tree_->GetStateImages()) {
            // A selected node is one band from its arrow through its text.
            if ((option.state & QStyle::State_Selected) && !tree_->HidesSelectionNow())
                painter->fillRect(QRect(opt.rect.left(), opt.rect.top(), states->GetWidth(), opt.rect.height()),
                                  option.palette.brush(tree_->view_->hasFocus() ? QPalette::Active : QPalette::Inactive,
                                                       QPalette::Highlight));
            const QPixmap state = Picture(states, index.data(StateRole).toInt());
            if (!state.isNull())
                painter->drawPixmap(opt.rect.left(), opt.rect.top() + (opt.rect.height() - state.height()) / 2, state);
            opt.rect.setLeft(opt.rect.left() + states->GetWidth());
        }
        QTreeWidgetItem* item = tree_->view_->ItemOf(index);
        if (item && !tree_->AskImages(item, opt.state & QStyle::State_Selected))
            return;
        initStyleOption(&opt, index);
        if (item && !tree_->CustomDrawNode(item, opt))
            return;
        // Without a whole-row selection only the node's picture and text
        // are highlighted.
        if (!tree_->RowSelects()) {
            const int wanted = QStyledItemDelegate::sizeHint(option, index).width();
            if (wanted < opt.rect.width())
                opt.rect.setWidth(wanted);
        }
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }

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
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && tree_->maxTextLen_ > 0)
            line->setMaxLength(tree_->maxTextLen_);
        return editor;
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* item = tree_->view_->ItemOf(index);
        if (!line || !item)
            return;
        const std::string text = line->text().toStdString();
        fw::RunFromEventLoop([&] { tree_->NodeEdited(item, text); });
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features &= ~QStyleOptionViewItem::HasDecoration;
        option->icon = QIcon();
        if (tree_->HidesSelectionNow())
            option->state &= ~QStyle::State_Selected;
        if (option->state & QStyle::State_MouseOver) {
            if (tree_->hotTrack_) {
                option->font.setUnderline(true);
                option->palette.setColor(QPalette::Text, fw::ToQColor(fw::clHotLight));
            } else {
                option->state &= ~QStyle::State_MouseOver;
            }
        }
        if (const fw::TCustomImageList* images = tree_->GetImages()) {
            const int image = index.data(option->state & QStyle::State_Selected ? SelectedImageRole : ImageRole).toInt();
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
        if (look.ownColor && !(option->state & QStyle::State_Selected))
            option->palette.setColor(QPalette::Text, fw::ToQColor(look.color));
    }

private:
    Te3CustomTreeView* tree_;
};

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

void TTreeNodes::Assign(const TTreeNodes& source)
{
    if (&source == this)
        return;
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
        QTreeWidgetItem* node = tree_.AddNode(parent, c.id, c.text, c.image);
        if (!alive)
            return;
        made.emplace_back(node ? tree_.view_->IndexOf(node) : QModelIndex());
        if (node)
            node->setData(0, SelectedImageRole, c.selectedImage);
    }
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
    nodeImages_->SetWidth(20);
    nodeImages_->SetHeight(20);
    // The colour first, so that the window gets its palette once, under its
    // parent when the reader places it at once.
    SetColor(fw::clWindow);
    LetColourWaitForParent();
    OwnWidget(view_);
    SetTabStop(true);
    SetBounds(0, 0, 121, 97);
    QObject::connect(view_, &QTreeWidget::currentItemChanged, view_,
                     [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { CurrentChanged(current, previous); });
    changeTimer_ = new QTimer(view_);
    changeTimer_->setSingleShot(true);
    QObject::connect(changeTimer_, &QTimer::timeout, changeTimer_, [this] { ReportChange(); });
}

Te3CustomTreeView::~Te3CustomTreeView()
{
    // The window outlives this object by a moment; what it still reports
    // (clearing its items moves the current one) reaches no one.
    QObject::disconnect(view_, &QTreeWidget::currentItemChanged, view_, nullptr);
    changeTimer_->stop();
    QObject::disconnect(changeTimer_, nullptr, nullptr, nullptr);
}

void Te3CustomTreeView::SetItems(TTreeNodes* value)
{
    if (value)
        items_->Assign(*value);
}

void Te3CustomTreeView::SetImages(fw::TCustomImageList* value)
{
    images_ = value;
    Relayout();
}

void Te3CustomTreeView::SetStateImages(fw::TCustomImageList* value)
{
    stateImages_ = value;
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
    const QPoint pos = view_->viewport()->mapFrom(view_, QPoint(x, y));
    QTreeWidgetItem* node = view_->itemAt(pos);
    dragNodeId_ = node ? NodeId(node) : -1;
    return fw::TWinControl::DragOver(source, x, y, state);
}

// --- nodes ---------------------------------------------------------------------

int32_t Te3CustomTreeView::NodeId(const QTreeWidgetItem* node)
{
    return node ? node->data(0, IdRole).toInt() : -1;
}

int32_t Te3CustomTreeView::NodeImage(const QTreeWidgetItem* node)
{
    const QVariant v = node->data(0, ImageRole);
    return v.isValid() ? v.toInt() : -1;
}

int32_t Te3CustomTreeView::NodeState(const QTreeWidgetItem* node)
{
    return node->data(0, StateRole).toInt();
}

namespace {

// Whether a comes before b in pre-order.
bool PreOrderLess(const QTreeWidget& tree, QTreeWidgetItem* a, QTreeWidgetItem* b)
{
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
    if (i == pathA.size())
        return i != pathB.size(); // a is b or an ancestor of it
    if (i == pathB.size())
        return false;
    QTreeWidgetItem* parent = i > 0 ? pathA[i - 1] : nullptr;
    const int ia = parent ? parent->indexOfChild(pathA[i]) : tree.indexOfTopLevelItem(pathA[i]);
    const int ib = parent ? parent->indexOfChild(pathB[i]) : tree.indexOfTopLevelItem(pathB[i]);
    return ia < ib;
}

} // namespace

QTreeWidgetItem* Te3CustomTreeView::FindNode(int32_t id) const
{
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
    byId_.emplace(id, node);
}

void Te3CustomTreeView::Unindex(QTreeWidgetItem* node)
{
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
    if (OnCreateNodeClass) {
        const QPersistentModelIndex above(parent ? view_->IndexOf(parent) : QModelIndex());
        fw::Guard<Te3CustomTreeView> alive(this);
        std::string nodeClass = "TTreeNode";
        OnCreateNodeClass(this, nodeClass);
        if (!alive || (parent && !above.isValid()))
            return nullptr;
        if (u3::UpperCase(nodeClass) != "TTREENODE")
            throw u3::Exception("Class " + nodeClass + " not found");
    }
    auto* node = new Node(id, imageIndex);
    node->setText(0, QString::fromStdString(text));
    QTreeWidgetItem* level = parent ? parent : view_->invisibleRootItem();
    int at = level->childCount();
    if (SortsByText()) {
        // Among its siblings by text, after those that equal it.
        const QString& t = node->text(0);
        at = 0;
        while (at < level->childCount() && QString::localeAwareCompare(level->child(at)->text(0), t) <= 0)
            ++at;
    }
    level->insertChild(at, node);
    Index(node, id);
    UpdateState(node);
    if (parent)
        UpdateState(parent);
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
    Unindex(node);
    ++quiet_;
    delete node;
    --quiet_;
    if (parent)
        UpdateState(parent);
}

void Te3CustomTreeView::ClearNodes()
{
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
    bool allow = true;
    if (OnChangingNode)
        OnChangingNode(this, NodeId(node), allow);
    return allow;
}

void Te3CustomTreeView::CurrentChanged(QTreeWidgetItem* node, QTreeWidgetItem* previous)
{
    if (quiet_ || !node)
        return;
    fw::RunFromEventLoop([&] {
        if (autoExpand_) {
            // The node selected opens; the one left closes unless the new
            // one lies inside it.
            const QPersistentModelIndex index(view_->IndexOf(node));
            fw::Guard<Te3CustomTreeView> alive(this);
            bool inside = false;
            for (QTreeWidgetItem* p = node->parent(); p && previous; p = p->parent())
                inside = inside || p == previous;
            if (previous && !inside && previous != node)
                CollapseNode(previous);
            if (!alive || !index.isValid())
                return;
            ExpandNode(node);
            if (!alive || !index.isValid())
                return;
        }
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
    QTreeWidgetItem* node = Selected();
    if (!node || !OnChangeNode)
        return;
    fw::RunFromEventLoop([&] { OnChangeNode(this, NodeId(node)); });
}

bool Te3CustomTreeView::SelectNode(QTreeWidgetItem* node)
{
    if (!node)
        return false;
    if (node == view_->currentItem()) {
        if (OnChangeNode)
            OnChangeNode(this, NodeId(node));
        return true;
    }
    const QPersistentModelIndex index(view_->IndexOf(node));
    fw::Guard<Te3CustomTreeView> alive(this);
    if (!AllowChange(node) || !alive || !index.isValid())
        return false;
    view_->setCurrentItem(node);
    return true;
}

bool Te3CustomTreeView::ExpandNode(QTreeWidgetItem* node)
{
    if (!node || node->childCount() == 0 || node->isExpanded())
        return false;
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
    if (!allow || !canCollapse_ || !alive || !index.isValid())
        return false;
    node->setExpanded(false);
    UpdateState(node);
    if (OnCollapsed)
        OnCollapsed(this, id);
    return true;
}

namespace {

// Every node that has children, in pre-order, as indexes that notice when a
// reply deletes the node meanwhile.
template <class IndexOf>
std::vector<QPersistentModelIndex> Parents(QTreeWidget& tree, IndexOf indexOf)
{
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
    for (const QPersistentModelIndex& index : Parents(*view_, [this](QTreeWidgetItem* n) { return view_->IndexOf(n); })) {
        if (!alive)
            return;
        if (index.isValid())
            ExpandNode(view_->ItemOf(index));
    }
}

void Te3CustomTreeView::FullCollapse()
{
    fw::Guard<Te3CustomTreeView> alive(this);
    for (const QPersistentModelIndex& index : Parents(*view_, [this](QTreeWidgetItem* n) { return view_->IndexOf(n); })) {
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
    if (!node || readOnly_)
        return;
    view_->scrollToItem(node);
    view_->editItem(node, 0);
}

void Te3CustomTreeView::EditStarted(QTreeWidgetItem* node)
{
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
    if (maxTextLen_ > 0 && t.size() > maxTextLen_)
        t.truncate(maxTextLen_);
    return cleanText_ ? CleanBlanks(t) : t.toStdString();
}

void Te3CustomTreeView::NodeEdited(QTreeWidgetItem* node, const std::string& text)
{
    std::string edited = EditedText(text);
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
    if (SortsByText())
        SortLevels(node->parent() ? node->parent() : view_->invisibleRootItem(), false);
}

int32_t Te3CustomTreeView::CompareNodes(const QTreeWidgetItem* a, const QTreeWidgetItem* b)
{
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
    const auto previous = std::exchange(Node::order, [this](const QTreeWidgetItem& a, const QTreeWidgetItem& b) {
        return CompareNodes(&a, &b) < 0;
    });
    u3::ScopeExit restore {[saved = previous]() mutable { Node::order = std::move(saved); }};
    ++quiet_;
    std::vector<QTreeWidgetItem*> levels {parent};
    while (!levels.empty()) {
        QTreeWidgetItem* level = levels.back();
        levels.pop_back();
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
    if (SortsByText() || (byData && OnCompare))
        SortLevels(view_->invisibleRootItem(), true);
}

std::string Te3CustomTreeView::HiddenText(QTreeWidgetItem* node) const
{
    return view_->HiddenText(node).toStdString();
}

bool Te3CustomTreeView::HidesSelectionNow() const
{
    return hideSelection_ && !view_->hasFocus();
}

bool Te3CustomTreeView::AskImages(QTreeWidgetItem* node, bool selected)
{
    if (!GetImages() || (!OnGetImageIndex && !(selected && OnGetSelectedIndex)))
        return true;
    const QPersistentModelIndex index(view_->IndexOf(node));
    fw::Guard<Te3CustomTreeView> alive(this);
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
    const NodeLook usual = LookOf(node);
    TNodeDrawLook look;
    look.bold = option.font.bold();
    look.ownColor = usual.ownColor;
    look.textColor = usual.color;
    look.selected = option.state & QStyle::State_Selected;
    bool defaultDraw = true;
    fw::RunFromEventLoop([&] { OnCustomDrawItem(this, NodeId(node), look, defaultDraw); });
    if (!alive || !index.isValid() || !defaultDraw)
        return false;
    option.font.setBold(look.bold);
    if (look.ownColor && !(option.state & QStyle::State_Selected))
        option.palette.setColor(QPalette::Text, fw::ToQColor(look.textColor));
    return true;
}

// --- pictures --------------------------------------------------------------------

int32_t Te3CustomTreeView::ImageIndexOf(const std::string& name)
{
    if (name.empty()) // no name is ever stored empty
        return -1;
    const std::string key = u3::UpperCase(name);
    if (const auto it = imageNames_.find(key); it != imageNames_.end())
        return it->second;
    if (u3::Trim(name).empty())
        return -1;
    // A copy: the client's cached picture stays as it is.
    const QImage picture = EngineImage(name);
    if (picture.isNull())
        return -1;
    const int32_t index = nodeImages_->AddMasked(picture, 0xFFFFFF);
    imageNames_.emplace(key, index);
    return index;
}

void Te3CustomTreeView::SetImageSize(int32_t width, int32_t height)
{
    nodeImages_->Clear();
    nodeImages_->SetWidth(width);
    nodeImages_->SetHeight(height);
    imageNames_.clear();
    Relayout();
}

void Te3CustomTreeView::SetNodeImage(QTreeWidgetItem* node, int32_t index)
{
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
    const int state = node->childCount() == 0 ? 3 : node->isExpanded() ? 1 : 2;
    if (node->data(0, StateRole).toInt() != state)
        node->setData(0, StateRole, state);
}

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
    view_->setIconSize(images ? QSize(images->GetWidth(), images->GetHeight()) : QSize());
    view_->doItemsLayout();
    view_->viewport()->update();
}

// --- drawing -------------------------------------------------------------------------

bool Te3CustomTreeView::IsGrey(int32_t id) const
{
    return greyIds_.count(std::to_string(id)) > 0;
}

Te3CustomTreeView::NodeLook Te3CustomTreeView::LookOf(const QTreeWidgetItem* node) const
{
    NodeLook look;
    if (boldRoots_ == 0 && greyIds_.empty())
        return look;
    const int depth = Depth(node);
    look.ownColor = true;
    if (boldRoots_ == 2) {
        look.bold = depth < 2;
        look.color = depth < 2 ? GreyNode : 0;
        return look;
    }
    look.bold = boldRoots_ == 1 && depth == 0;
    look.color = IsGrey(NodeId(node)) ? GreyNode : 0;
    return look;
}

// --- design properties -------------------------------------------------------------

void Te3CustomTreeView::SetReadOnly(bool value)
{
    readOnly_ = value;
    view_->setEditTriggers(value ? QAbstractItemView::NoEditTriggers
                                 : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

void Te3CustomTreeView::SetShowButtons(bool value)
{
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
    view_->setIndentation(std::max(0, value));
}

void Te3CustomTreeView::SetMultiSelect(bool value)
{
    multiSelect_ = value;
    view_->setSelectionMode(value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// --- the engine's actions -------------------------------------------------------------

QTreeWidgetItem* Te3CustomTreeView::NodeOfField(const std::string& field) const
{
    if (field.empty())
        return Selected();
    return FindNode(StrictInteger(field));
}

void Te3CustomTreeView::ActAddChild(const std::string& value)
{
    const auto fields = FirstFields<4>(value);
    const int32_t parentId = StrictInteger(fields[0]);
    const int32_t id = StrictInteger(fields[1]);
    const int32_t image = ImageIndexOf(std::string(fields[3]));
    AddNode(FindNode(parentId), id, std::string(fields[2]), image);
}

void Te3CustomTreeView::ActSelectNode(const std::string& value)
{
    if (QTreeWidgetItem* node = NodeOfField(Field(value, 0)))
        SelectNode(node);
}

void Te3CustomTreeView::ActSelNodeText(const std::string& value)
{
    if (QTreeWidgetItem* node = Selected())
        SetNodeText(node, QString::fromStdString(value));
}

void Te3CustomTreeView::ActSetNodeText(const std::string& value)
{
    if (QTreeWidgetItem* node = FindNode(IntegerOr(Field(value, 0), -1)))
        SetNodeText(node, QString::fromStdString(Field(value, 1)));
}

void Te3CustomTreeView::ActDelete(const std::string& value)
{
    DeleteNode(NodeOfField(Field(value, 0)));
}

void Te3CustomTreeView::ActEditText(const std::string& value)
{
    if (IsEditing())
        return;
    QTreeWidgetItem* node = NodeOfField(Field(value, 0));
    if (!node)
        return;
    fw::Guard<Te3CustomTreeView> alive(this);
    const QPersistentModelIndex index(view_->IndexOf(node));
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
    const auto rankOf = [&](const QTreeWidgetItem* node) {
        const auto it = rank.find(std::to_string(NodeId(node)));
        return it == rank.end() ? missingRank : it->second;
    };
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
            keys.push_back({child, ranked ? rankOf(child) : 0, child->text(0)});
            if (child->isExpanded())
                expanded.push_back(child);
        }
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
    for (size_t i = 0; i < folderOrder_.size(); ++i)
        rank.emplace(folderOrder_[i], static_cast<int32_t>(i));
    const auto minus = rank.find("-1");
    const int32_t missing = minus == rank.end() ? -1 : minus->second;
    QTreeWidgetItem* current = view_->currentItem();
    ++quiet_;
    SortChildren(view_->invisibleRootItem(), rank, missing, !folderOrder_.empty());
    if (current)
        view_->setCurrentItem(current);
    --quiet_;
}

void Te3CustomTreeView::ActImage(const std::string& value)
{
    if (QTreeWidgetItem* node = FindNode(IntegerOr(Field(value, 0), -1)))
        SetNodeImage(node, ImageIndexOf(Field(value, 1)));
}

void Te3CustomTreeView::ActImageWidth(const std::string& value)
{
    SetImageSize(IntegerOr(value, GetImageWidth()), GetImageHeight());
}

void Te3CustomTreeView::ActImageHeight(const std::string& value)
{
    SetImageSize(GetImageWidth(), IntegerOr(value, GetImageHeight()));
}

void Te3CustomTreeView::ActShowImages(const std::string& value)
{
    if (!Field(value, 0).empty() && !stateArrows_) {
        stateArrows_ = std::make_unique<fw::TImageList>(nullptr);
        stateArrows_->SetWidth(ArrowSize);
        stateArrows_->SetHeight(ArrowSize);
        for (const bool down : {true, true, false})
            stateArrows_->AddMasked(NamedBitmap(down ? "ARROWDOWN" : "ARROWRIGHT"), 0xFFFFFF);
    }
    SetStateImages(Field(value, 0).empty() ? nullptr : stateArrows_.get());
    SetImages(Field(value, 1).empty() ? nullptr : nodeImages_.get());
    SetShowButtons(false);
    SetShowLines(false);
}

void Te3CustomTreeView::ActBoldRoots(const std::string& value)
{
    boldRoots_ = IntegerOr(value, 0);
    view_->viewport()->update();
}

void Te3CustomTreeView::ActGrayNodes(const std::string& value)
{
    greyIds_.clear();
    for (std::string& line : u3::SplitTextLines(value))
        greyIds_.insert(std::move(line));
    view_->viewport()->update();
}

void Te3CustomTreeView::ActPreventEmpty(const std::string& value)
{
    cleanText_ = value == "1";
}

void Te3CustomTreeView::ActMaxTextLen(const std::string& value)
{
    maxTextLen_ = IntegerOr(value, 0);
}

void Te3CustomTreeView::ActCanCollapse(const std::string& value)
{
    canCollapse_ = value != "0";
}

void Te3CustomTreeView::SetDragNodeId(const std::string& value)
{
    dragNodeId_ = IntegerOr(value, -1);
}

void Te3CustomTreeView::SetFocus()
{
    view_->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3TreeView::StaticClass()
{
    using C = Te3TreeView;
    namespace sp = fw::std_props;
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
