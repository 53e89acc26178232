#pragma once
// The Qt tree under the tree view and the node items it holds, shared by the
// view's Qt side and its node operations.
#include "e3/trees/TreeView.h"

#include "e3/common/OwnedWidget.h"
#include "framework/ApplicationException.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

namespace e3 {

namespace tree_view {

constexpr int IdRole = Qt::UserRole + 50;
constexpr int ImageRole = Qt::UserRole + 51;
constexpr int StateRole = Qt::UserRole + 52;
constexpr int SelectedImageRole = Qt::UserRole + 53;

// A node keeps its id and picture index as members: they are set once per
// node, and the item's general role list costs an allocation and a search
// for each of them. Reading and writing them by role works as for any role.
class Node : public QTreeWidgetItem {
public:
    Node(int32_t id, int32_t image) : QTreeWidgetItem(UserType), id_(id), image_(image), selected_(image)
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

} // namespace tree_view

// The Qt tree. Expanding, collapsing and every change of the selection by
// the user come here first, so that the engine can refuse them.
class Te3CustomTreeView::View : public OwnedWidget<QTreeWidget, Te3CustomTreeView> {
public:
    explicit View(Te3CustomTreeView* owner) : OwnedWidget(owner)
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

    // Whether a node shows the focus frame: the node the keys act on while
    // the tree has the focus - the current one, else the first on view.
    bool FramesFocus(const QModelIndex& index) const
    {
        if (!hasFocus())
            return false;
        const QModelIndex current = currentIndex();
        return index == (current.isValid() ? current : indexAt(QPoint(0, 0)));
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
        if (item && event->button() == Qt::LeftButton && item->childCount() > 0 &&
            !InBranchArea(item, event->position().toPoint())) {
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
                painter->fillRect(
                    rect, palette().brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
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

} // namespace e3
