/*
 * Gives Qt menus and menu bars owner-drawn items and item breaks. A MenuStyle proxy sends the
 * drawing and sizing of owner-drawn items to the item's handlers, finding the item through
 * StyledActionOf. ItemMenu lays its items out in columns and ItemBar lays its items out on lines.
 * Each layout is kept in a cache that is dropped whenever items, fonts or size change. While only
 * one column or line results, painting, hit-testing and sizing are left to QMenu or QMenuBar.
 * BarWidthKeeper keeps a bar pinned across the full width of its window.
 */
#include "e3/menus/MenuWidgets.h"

#include "framework/ApplicationException.h"

#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QShortcutEvent>
#include <QActionEvent>
#include <QScreen>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace e3 {
namespace {

// The item an action shows when its menu draws it itself; nullptr otherwise.
Te3MenuItem* OwnerDrawnItem(const QAction* action)
{
    // Only ItemAction carries an item, so any other QAction gives nullptr here.
    const auto* itemAction = dynamic_cast<const ItemAction*>(action);
    Te3MenuItem* item = itemAction ? itemAction->Item() : nullptr;
    if (!item)
        return nullptr;
    const TMenuBase* menu = item->GetMenu();
    // Handlers on an item count only when its menu has owner drawing on; otherwise Qt draws the
    // item.
    return menu && menu->GetOwnerDraw() ? item : nullptr;
}

// Returns the action the given menu or bar is styling at the moment; it is defined after ItemBar's
// members.
const QAction* StyledActionOf(const QWidget* widget);

// Hands owner-drawn items to their handlers: drawing to OnAdvancedDrawItem or
// OnDrawItem, sizing to OnMeasureItem.
class MenuStyle : public QProxyStyle {
public:
    // Only menu and bar items whose owner-drawn item has at least one draw handler bypass the base
    // style; every other element draws as usual.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* opt = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (opt && (element == CE_MenuItem || element == CE_MenuBarItem)) {
            Te3MenuItem* item = OwnerDrawnItem(StyledActionOf(widget));
            if (item && (item->OnAdvancedDrawItem || item->OnDrawItem)) {
                // Returning here keeps the base style from painting over what the handler drew.
                DrawItem(item, *opt, painter);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        // The base size is computed first and handed to OnMeasureItem as its starting width and
        // height, which the handler may change through its references.
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type != CT_MenuItem && type != CT_MenuBarItem)
            return result;
        Te3MenuItem* item = OwnerDrawnItem(StyledActionOf(widget));
        if (!item || !item->OnMeasureItem)
            return result;
        int32_t width = result.width();
        int32_t height = result.height();
        // A 1x1 image gives the handler a painter to measure text with; nothing painted on it is
        // shown, and the widget's font makes its metrics match the menu's.
        QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter canvas(&scratch);
        if (widget)
            canvas.setFont(widget->font());
        // The item is read back through the guard inside the lambda, so the handler is not called
        // once guard.get() no longer returns the item.
        fw::Guard<Te3MenuItem> guard(item);
        fw::RunFromEventLoop([&] {
            if (Te3MenuItem* alive = guard.get(); alive && alive->OnMeasureItem)
                alive->OnMeasureItem(alive, &canvas, width, height);
        });
        // Negative results are clamped, so a handler that sets the height to -5 yields 0.
        return {std::max(0, width), std::max(0, height)};
    }

private:
    // Turns the style option's state into a TOwnerDrawState bitmask: selected, disabled together
    // with grayed, checked and default each set their own bit.
    static void DrawItem(Te3MenuItem* item, const QStyleOptionMenuItem& opt, QPainter* painter)
    {
        const bool selected = (opt.state & State_Selected) != 0;
        TOwnerDrawState state = 0;
        if (selected)
            state |= 1u << odSelected;
        if (!(opt.state & State_Enabled))
            state |= (1u << odDisabled) | (1u << odGrayed);
        if (opt.checked)
            state |= 1u << odChecked;
        if (item->GetDefault())
            state |= 1u << odDefault;
        const QRect& r = opt.rect;
        // TRect holds an exclusive right and bottom, so QRect(10, 20, 100, 18) becomes {10, 20,
        // 110, 38}; QRect::right() would give 109 instead.
        const fw::TRect rect {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        fw::Guard<Te3MenuItem> guard(item);
        // Saving and restoring around the handler keeps its pen, brush or clip changes from
        // reaching the next item drawn.
        painter->save();
        fw::RunFromEventLoop([&] {
            Te3MenuItem* alive = guard.get();
            if (!alive)
                return;
            // OnAdvancedDrawItem wins when both are set and gets the full state; OnDrawItem gets
            // only the selected flag.
            if (alive->OnAdvancedDrawItem)
                alive->OnAdvancedDrawItem(alive, painter, rect, state);
            else if (alive->OnDrawItem)
                alive->OnDrawItem(alive, painter, rect, selected);
        });
        painter->restore();
    }
};

} // namespace

// The style is parented to the menu, so each menu owns its own MenuStyle and deletes it with
// itself.
ItemMenu::ItemMenu(Te3MenuItem* list) : list_(list)
{
    auto* style = new MenuStyle;
    style->setParent(this);
    setStyle(style);
}

namespace {

TMenuBreak BreakOf(const QAction* action)
{
    const auto* itemAction = dynamic_cast<const ItemAction*>(action);
    const Te3MenuItem* item = itemAction ? itemAction->Item() : nullptr;
    // Plain actions and actions with no item never break.
    return item ? item->GetBreak() : mbNone;
}

bool Selectable(const QAction* action, const QWidget* menu)
{
    // Null actions and separators are never selectable; disabled actions are selectable only when
    // the style allows them to be active.
    return action && !action->isSeparator() &&
        (action->isEnabled() || menu->style()->styleHint(QStyle::SH_Menu_AllowActiveAndDisabled, nullptr, menu));
}

} // namespace

std::vector<ItemMenu::Measured> ItemMenu::MeasureItems() const
{
    // Sized as Qt sizes the items of a menu; a collapsing menu leaves out
    // leading, doubled and trailing separators, as Qt does.
    std::vector<Measured> items;
    const QList<QAction*> all = actions();
    const bool collapse = separatorsCollapsible();
    // With collapsing on, trailing hidden actions and separators are trimmed: for [A, sep, B, sep,
    // hidden], last ends at B, index 2.
    qsizetype last = all.size() - 1;
    while (collapse && last >= 0 && (!all[last]->isVisible() || all[last]->isSeparator()))
        --last;
    const QFontMetrics menuMetrics = fontMetrics();
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    // Starting as true drops a leading separator when collapsing.
    bool previousWasSeparator = true;
    for (qsizetype i = 0; i <= last; ++i) {
        QAction* action = all[i];
        if (!action->isVisible() || (collapse && previousWasSeparator && action->isSeparator()))
            continue;
        // Skipped hidden actions leave this flag alone, so two separators around a hidden item
        // still collapse into one.
        previousWasSeparator = action->isSeparator();
        QStyleOptionMenuItem option;
        initStyleOption(&option, action);
        // Separators start from 2x2 and take their real size from the style.
        QSize size(2, 2);
        int shortcutWidth = 0;
        if (!action->isSeparator()) {
            QString text = option.text;
            // Text after a tab is the shortcut; for "Open\tCtrl+O" the item is sized on "Open" and
            // the width of "Ctrl+O" is kept apart, so a column adds its widest shortcut only once.
            if (const qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
                shortcutWidth = menuMetrics.horizontalAdvance(text.mid(tab + 1));
                text.truncate(tab);
            }
            const QRect bounds =
                option.fontMetrics.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, text);
            // The height is the larger of the option's font and the menu's own font.
            size = QSize(bounds.width(), std::max(option.fontMetrics.height(), menuMetrics.height()));
            if (!action->icon().isNull())
                size.setHeight(std::max(size.height(), iconSize));
        }
        size = style()->sizeFromContents(QStyle::CT_MenuItem, &option, size, this);
        // Items the style sizes to zero width or height get no cell at all.
        if (!size.isEmpty())
            items.push_back({action, size, shortcutWidth});
    }
    return items;
}

// A linear search that returns an empty QRect for an action with no cell, such as a hidden item or
// a collapsed separator.
QRect CellRect(const std::vector<ItemCell>& cells, const QAction* action)
{
    for (const ItemCell& cell : cells)
        if (cell.action == action)
            return cell.rect;
    return {};
}

// Returns the first cell containing pos, and nullptr over margins and the gaps between columns.
QAction* CellAt(const std::vector<ItemCell>& cells, const QPoint& pos)
{
    for (const ItemCell& cell : cells)
        if (cell.rect.contains(pos))
            return cell.action;
    return nullptr;
}

namespace {

// Draws one item in its cell, clipped to it.
void DrawCell(QWidget* widget, QPainter& painter, QStyle::ControlElement element, QStyleOptionMenuItem& option,
              const QRect& cell)
{
    option.rect = cell;
    painter.save();
    // The clip keeps the style from painting past the cell into a neighbouring column.
    painter.setClipRect(cell);
    widget->style()->drawControl(element, &option, &painter, widget);
    painter.restore();
}

// The frame spans the whole widget with the given line width and no state flags.
void DrawFrame(QWidget* widget, QPainter& painter, QStyle::PrimitiveElement element, int width)
{
    QStyleOptionFrame border;
    border.rect = widget->rect();
    border.palette = widget->palette();
    border.state = QStyle::State_None;
    border.lineWidth = width;
    border.midLineWidth = 0;
    widget->style()->drawPrimitive(element, &border, &painter, widget);
}

} // namespace

ItemMenu::ColumnLayout ItemMenu::Columns() const
{
    // The layout is computed on first use after each Drop and is reused until the next one.
    return columns_.Get([this] { return LayOutColumns(); });
}

void ItemMenu::ItemsChanged()
{
    columns_.Drop();
}

void ItemMenu::actionEvent(QActionEvent* event)
{
    // Adding, removing or changing an action alters the layout, so the cache is dropped before Qt
    // handles the event.
    ItemsChanged();
    QMenu::actionEvent(event);
}

void ItemMenu::changeEvent(QEvent* event)
{
    // Font, style and direction changes alter item sizes, so these events drop the cache as well.
    ItemsChanged();
    QMenu::changeEvent(event);
}

ItemMenu::ColumnLayout ItemMenu::LayOutColumns() const
{
    // A column is as wide as its widest item and its widest shortcut.
    ColumnLayout layout;
    const QStyle* s = style();
    const int frame = s->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, this);
    const int hMargin = s->pixelMetric(QStyle::PM_MenuHMargin, nullptr, this);
    const int vMargin = s->pixelMetric(QStyle::PM_MenuVMargin, nullptr, this);
    const QMargins margins = contentsMargins();
    // Every column starts at this top edge, which is made of the margin, the frame and the
    // contents margin.
    const int top = vMargin + frame + margins.top();
    int x = hMargin + frame + margins.left();
    int y = top;
    int bottom = top;
    int columnWidth = 0;
    int shortcutWidth = 0;
    size_t columnStart = 0;
    // Widens every cell of the current column to its widest item plus its widest shortcut, then
    // moves x past it; items 80 and 120 wide with a 40-pixel shortcut give cells 160 wide.
    const auto closeColumn = [&] {
        columnWidth += shortcutWidth;
        for (size_t i = columnStart; i < layout.cells.size(); ++i)
            layout.cells[i].rect.setWidth(columnWidth);
        x += columnWidth;
    };
    for (const Measured& item : MeasureItems()) {
        // A break on the first item is ignored because no cells exist yet, so no empty leading
        // column appears.
        if (const TMenuBreak brk = BreakOf(item.action); brk != mbNone && !layout.cells.empty()) {
            closeColumn();
            if (brk == mbBarBreak)
                layout.bars.push_back(x + kBarBreakGap / 2 - 1);
            x += brk == mbBarBreak ? kBarBreakGap : kBreakGap;
            y = top;
            columnWidth = 0;
            shortcutWidth = 0;
            columnStart = layout.cells.size();
            // columns counts the breaks so far and becomes the group of each cell in the new
            // column.
            ++layout.columns;
        }
        layout.cells.push_back({item.action, QRect(QPoint(x, y), item.size), layout.columns});
        y += item.size.height();
        bottom = std::max(bottom, y);
        columnWidth = std::max(columnWidth, item.size.width());
        shortcutWidth = std::max(shortcutWidth, item.shortcutWidth);
    }
    closeColumn();
    // Counts the last column, so a menu with no breaks, including an empty one, has exactly 1
    // column and callers fall back to QMenu.
    ++layout.columns;

    QStyleOption option(0);
    option.initFrom(this);
    // bottom is the foot of the tallest column, so the menu is as tall as that column plus its
    // margins.
    const QSize inner(x + hMargin + frame + margins.right(), bottom + vMargin + frame + margins.bottom());
    layout.size = s->sizeFromContents(QStyle::CT_Menu, &option, inner, this);
    // In right-to-left menus each cell is mirrored: with width 300, a cell spanning 10..109 moves
    // to left 190 (300 - 109 - 1) and spans 190..289.
    if (isRightToLeft()) {
        const int width = layout.size.width();
        for (ItemCell& cell : layout.cells)
            cell.rect.moveLeft(width - cell.rect.right() - 1);
        for (int& bar : layout.bars)
            bar = width - bar - 2;
    }
    return layout;
}

QRect ItemMenu::ItemRect(const QAction* action) const
{
    const ColumnLayout layout = Columns();
    // Multi-column menus answer from their own cells; single-column menus use Qt's geometry, whose
    // API takes a non-const action.
    return layout.columns > 1 ? CellRect(layout.cells, action) : QMenu::actionGeometry(const_cast<QAction*>(action));
}

QAction* ItemMenu::ItemAt(const QPoint& pos) const
{
    const ColumnLayout layout = Columns();
    return layout.columns > 1 ? CellAt(layout.cells, pos) : actionAt(pos);
}

QSize ItemMenu::sizeHint() const
{
    const ColumnLayout layout = Columns();
    // Only a multi-column layout overrides Qt's size, because Qt's hint knows nothing of columns.
    return layout.columns > 1 ? layout.size : QMenu::sizeHint();
}

void ItemMenu::paintEvent(QPaintEvent* event)
{
    const ColumnLayout layout = Columns();
    if (layout.columns <= 1) {
        QMenu::paintEvent(event);
        return;
    }
    // Qt asks for the places of its own layout to be painted again; the
    // whole menu is, so that no item shows a stale highlight.
    if (event->region() != QRegion(rect()))
        update();

    QPainter painter(this);
    // The panel background is drawn first, in a neutral state, under every cell.
    QStyleOptionMenuItem panel;
    panel.initFrom(this);
    panel.state = QStyle::State_None;
    panel.checkType = QStyleOptionMenuItem::NotCheckable;
    panel.maxIconWidth = 0;
    panel.reservedShortcutWidth = 0;
    style()->drawPrimitive(QStyle::PE_PanelMenu, &panel, &painter, this);

    QRegion emptyArea(rect());
    for (const ItemCell& cell : layout.cells) {
        QStyleOptionMenuItem option;
        initStyleOption(&option, cell.action);
        emptyArea -= cell.rect;
        DrawCell(this, painter, QStyle::CE_MenuItem, option, cell.rect);
    }

    const int frame = style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, this);
    const int vMargin = style()->pixelMetric(QStyle::PM_MenuVMargin, nullptr, this);
    // Each divider is an etched pair of lines, Mid and then Light one pixel to its right, running
    // between the frame and margin at the top and bottom.
    for (int bar : layout.bars) {
        const int top = frame + vMargin;
        const int bottom = height() - frame - vMargin - 1;
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(bar, top, bar, bottom);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(bar + 1, top, bar + 1, bottom);
    }

    // The frame is drawn last so that it lies over the cells.
    if (frame > 0)
        DrawFrame(this, painter, QStyle::PE_FrameMenu, frame);
}

void ItemMenu::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // Qt's handling is kept for single-column menus and for moves outside this menu, such as over
    // a sub-menu.
    if (!HasColumns() || !rect().contains(pos)) {
        QMenu::mouseMoveEvent(event);
        return;
    }
    // Dragging with a button held arms the menu, so a press in a parent followed by a release here
    // can still choose an item.
    if (event->buttons() != Qt::NoButton)
        armed_ = true;
    QAction* action = ItemAt(pos);
    // When the pointer stays over the same item, nothing changes and no repaint happens.
    if (action == activeAction())
        return;
    if (!Selectable(action, this)) {
        // Between items an open sub-menu stays open.
        const QAction* current = activeAction();
        if (!(current && current->menu() && current->menu()->isVisible()))
            setActiveAction(nullptr);
    } else {
        setActiveAction(action);
    }
    // A full repaint is needed because Qt's own update regions follow its single-column layout.
    update();
}

void ItemMenu::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (!HasColumns() || !rect().contains(pos)) {
        QMenu::mousePressEvent(event);
        return;
    }
    // Arming on press lets the matching release choose the item under the pointer.
    armed_ = true;
    if (QAction* action = ItemAt(pos); action != activeAction() && Selectable(action, this))
        setActiveAction(action);
    update();
}

void ItemMenu::mouseReleaseEvent(QMouseEvent* event)
{
    // A popup tracking the left button only lets a right release pass.
    if (event->button() == Qt::RightButton) {
        Te3MenuItem* list = list_.get();
        auto* popup = list ? dynamic_cast<Te3CustomPopupMenu*>(list->GetMenu()) : nullptr;
        if (popup && popup->GetTrackButton() == tbLeftButton) {
            event->accept();
            return;
        }
    }
    const QPoint pos = event->position().toPoint();
    if (!HasColumns() || !rect().contains(pos)) {
        QMenu::mouseReleaseEvent(event);
        return;
    }
    // armed_ is cleared on every release that gets here, so a release with no press or drag inside
    // this menu since the last release chooses nothing.
    const bool armed = std::exchange(armed_, false);
    QAction* action = ItemAt(pos);
    // Nothing is chosen over a gap, a disabled item, a separator, an item that opens a sub-menu,
    // or an item other than the highlighted one.
    if (!armed || !action || action != activeAction() || !action->isEnabled() || action->isSeparator() ||
        action->menu())
        return;
    // Chosen as Qt chooses the current item from the keyboard: the menus
    // close and the action runs.
    QKeyEvent choose(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The Return key goes straight to QMenu's handler rather than through this class's
    // keyPressEvent.
    QMenu::keyPressEvent(&choose);
}

void ItemMenu::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the drop-down of a bar and gives the keys back to the
    // control that had them; the bar does not keep them.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && list_ && list_->ShowsOnABar()) {
        event->accept();
        hide();
        return;
    }
    // A single-column menu keeps Qt's arrow-key handling unchanged.
    const ColumnLayout layout = Columns();
    if (layout.columns <= 1) {
        QMenu::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && event->modifiers() == Qt::NoModifier) {
        const int direction = key == Qt::Key_Right ? 1 : -1;
        const QAction* current = activeAction();
        // Towards the side a sub-menu opens on, an item with one opens it.
        const int opening = isRightToLeft() ? -1 : 1;
        // In a left-to-right menu, Right on an item with a sub-menu is left to Qt, which opens it,
        // while Left moves to the column on the left.
        const bool opensSubMenu = current && current->menu() && direction == opening;
        // When there is no column on that side, or it has no selectable item, the key goes to
        // QMenu.
        if (!opensSubMenu)
            if (const QAction* target = Across(layout, direction)) {
                StepTo(target);
                update();
                event->accept();
                return;
            }
    }
    QMenu::keyPressEvent(event);
    update();
}

// Finds the nearest column on that side by left edge, then the selectable item in it whose
// vertical centre is closest to the current one; on a tie the earlier cell is kept.
QAction* ItemMenu::Across(const ColumnLayout& layout, int direction) const
{
    const QAction* current = activeAction();
    const auto here = std::find_if(layout.cells.begin(), layout.cells.end(),
                                   [&](const ItemCell& cell) { return cell.action == current; });
    // With no active action, or one that has no cell, there is nowhere to move.
    if (here == layout.cells.end())
        return nullptr;
    // The nearest column on that side.
    int column = -1;
    int columnX = 0;
    for (const ItemCell& cell : layout.cells) {
        const int dx = (cell.rect.left() - here->rect.left()) * direction;
        // From a current item at left 10 with columns at 170 and 330, moving right measures 160
        // and 320, so the column at 170 is chosen.
        if (dx > 0 && (column < 0 || dx < (columnX - here->rect.left()) * direction))
            column = cell.group, columnX = cell.rect.left();
    }
    QAction* best = nullptr;
    int bestDistance = 0;
    for (const ItemCell& cell : layout.cells) {
        // If no column was found, column stays -1 and no group matches, so nullptr is returned.
        if (cell.group != column || !Selectable(cell.action, this))
            continue;
        const int distance = std::abs(cell.rect.center().y() - here->rect.center().y());
        if (!best || distance < bestDistance)
            best = cell.action, bestDistance = distance;
    }
    return best;
}

// Moves Qt's current item by feeding Up or Down presses to QMenu until the target is active, so
// Qt's own current-item state follows.
void ItemMenu::StepTo(const QAction* target)
{
    const QList<QAction*> all = actions();
    const qsizetype to = all.indexOf(const_cast<QAction*>(target));
    const qsizetype from = all.indexOf(activeAction());
    if (to < 0)
        return;
    // Up is used only when the target comes before the current item; with no current item the
    // steps go Down.
    QKeyEvent step(QEvent::KeyPress, from >= 0 && to < from ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
    // Each step reaches the next item Qt lets the keyboard select; every
    // item is passed at most once.
    for (qsizetype i = 0; i <= all.size() && activeAction() != target; ++i)
        QMenu::keyPressEvent(&step);
}

// Qt places the menu first; then it is moved beside its opener if the opener sits in a multi-line
// bar or a multi-column menu.
void ItemMenu::showEvent(QShowEvent* event)
{
    QMenu::showEvent(event);
    PlaceBesideOpeningItem();
}

void ItemMenu::PlaceBelow(QWidget* bar, const QRect& at)
{
    // An empty rect means the opener has no cell, and Qt's placement is kept.
    if (at.isEmpty())
        return;
    const QSize size = this->size();
    // Left-to-right bars align the left edges of the menu and the item; right-to-left bars align
    // their right edges.
    const int x = bar->isRightToLeft() ? at.right() + 1 - size.width() : at.left();
    QPoint pos = bar->mapToGlobal(QPoint(x, at.bottom() + 1));
    if (const QScreen* screen = bar->screen()) {
        const QRect room = screen->availableGeometry();
        // If the menu would run past the bottom of the screen, it opens above the item instead.
        if (pos.y() + size.height() > room.bottom() + 1)
            pos.setY(bar->mapToGlobal(at.topLeft()).y() - size.height());
        // Clamping keeps the menu on screen: with room 0..1919 and a 300-wide menu, x 1800 becomes
        // 1620. std::max pins it to the left edge when the menu is wider than the screen.
        pos.setX(std::clamp(pos.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    }
    move(pos);
}

void ItemMenu::PlaceBesideOpeningItem()
{
    Te3MenuItem* list = list_.get();
    QAction* opener = list ? list->Action() : nullptr;
    if (!opener)
        return;
    // The first visible multi-line bar or visible multi-column parent menu holding the opener
    // decides the place; if there is none, Qt's placement stands.
    for (QObject* object : opener->associatedObjects()) {
        if (auto* bar = dynamic_cast<ItemBar*>(object); bar && bar->isVisible() && bar->HasLines()) {
            PlaceBelow(bar, bar->ItemRect(opener));
            return;
        }
        auto* parentMenu = dynamic_cast<ItemMenu*>(object);
        if (!parentMenu || parentMenu == this || !parentMenu->isVisible() || !parentMenu->HasColumns())
            continue;
        const QRect at = parentMenu->ItemRect(opener);
        if (at.isEmpty())
            continue;
        const int overlap = style()->pixelMetric(QStyle::PM_SubMenuOverlap, nullptr, parentMenu);
        const QSize size = this->size();
        // The right-hand place starts past the item's right edge by the style's sub-menu overlap;
        // the left-hand place ends that far before its left edge.
        const QPoint right = parentMenu->mapToGlobal(QPoint(at.right() + overlap + 1, at.top()));
        const QPoint left = parentMenu->mapToGlobal(QPoint(at.left() - overlap - size.width(), at.top()));
        QPoint pos = parentMenu->isRightToLeft() ? left : right;
        if (const QScreen* screen = parentMenu->screen()) {
            const QRect room = screen->availableGeometry();
            // A menu that would run off the right edge flips to the left, and back to the right if
            // that runs off the left edge.
            if (pos.x() + size.width() > room.right() + 1)
                pos.setX(left.x());
            if (pos.x() < room.left())
                pos.setX(right.x());
            if (pos.y() + size.height() > room.bottom() + 1)
                pos.setY(std::max(room.top(), room.bottom() + 1 - size.height()));
        }
        move(pos);
        return;
    }
}

ItemBar::ItemBar()
{
    auto* style = new MenuStyle;
    style->setParent(this);
    setStyle(style);
    // Mouse tracking delivers moves with no button held, which the hover_ highlight needs.
    setMouseTracking(true);
}

ItemBar::LineLayout ItemBar::Lines() const
{
    // Cached like ItemMenu::Columns and dropped by ItemsChanged.
    return keptLines_.Get([this] { return LayOutLines(); });
}

void ItemBar::ItemsChanged()
{
    keptLines_.Drop();
}

void ItemBar::changeEvent(QEvent* event)
{
    ItemsChanged();
    QMenuBar::changeEvent(event);
}

ItemBar::LineLayout ItemBar::LayOutLines() const
{
    // Placed as Qt places the items of one line, each with the size Qt gave it.
    LineLayout layout;
    const QStyle* s = style();
    const int frame = s->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, this);
    const int hMargin = s->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, this);
    const int vMargin = s->pixelMetric(QStyle::PM_MenuBarVMargin, nullptr, this);
    const int spacing = s->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, this);
    // Every line restarts at this left edge, which includes one spacing.
    const int left = frame + hMargin + spacing;
    int x = left;
    int y = frame + vMargin;
    const int iconSize = s->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    for (QAction* action : actions()) {
        // Sized as Qt sizes the items of a bar; it shows no separators.
        if (!action->isVisible() || action->isSeparator())
            continue;
        QSize size;
        // An icon takes precedence over text for the base size; an item with neither passes an
        // empty size to the style.
        if (!action->icon().isNull())
            size = QSize(iconSize, iconSize);
        else if (!action->text().isEmpty())
            size = fontMetrics().size(Qt::TextShowMnemonic, action->text());
        QStyleOptionMenuItem option;
        initStyleOption(&option, action);
        size = s->sizeFromContents(QStyle::CT_MenuBarItem, &option, size, this);
        if (size.isEmpty())
            continue;
        // lineHeight is the tallest item on any line, so every line has the same height.
        layout.lineHeight = std::max(layout.lineHeight, size.height());
        // A break on the first shown item is ignored, so the first line is never empty.
        if (BreakOf(action) != mbNone && !layout.cells.empty()) {
            ++layout.lines;
            x = left;
        }
        // The vertical place is left at 0 until lineHeight is known from every item.
        layout.cells.push_back({action, QRect(x, 0, size.width(), 0), layout.lines});
        x += size.width() + spacing;
    }
    ++layout.lines;
    for (ItemCell& cell : layout.cells) {
        cell.rect.setHeight(layout.lineHeight);
        cell.rect.moveTop(y + cell.group * layout.lineHeight);
        // visualRect mirrors each cell within the bar when the layout is right-to-left.
        cell.rect = QStyle::visualRect(layoutDirection(), rect(), cell.rect);
    }
    return layout;
}

QRect ItemBar::ItemRect(const QAction* action) const
{
    const LineLayout layout = Lines();
    // Only a multi-line layout answers from its own cells; one line is Qt's geometry.
    return layout.lines > 1 ? CellRect(layout.cells, action) : QMenuBar::actionGeometry(const_cast<QAction*>(action));
}

QAction* ItemBar::ItemAt(const QPoint& pos) const
{
    const LineLayout layout = Lines();
    return layout.lines > 1 ? CellAt(layout.cells, pos) : actionAt(pos);
}

QSize ItemBar::sizeHint() const
{
    const LineLayout layout = Lines();
    // Qt's hint covers one line, so each extra line adds lineHeight: three lines of 24 add 48.
    return QMenuBar::sizeHint() + QSize(0, (layout.lines - 1) * layout.lineHeight);
}

QSize ItemBar::minimumSizeHint() const
{
    const LineLayout layout = Lines();
    return QMenuBar::minimumSizeHint() + QSize(0, (layout.lines - 1) * layout.lineHeight);
}

int ItemBar::heightForWidth(int width) const
{
    const LineLayout layout = Lines();
    return QMenuBar::heightForWidth(width) + (layout.lines - 1) * layout.lineHeight;
}

// Recomputes the line count, hides Qt's overflow button, and only when the count changed updates
// the geometry, repaints and calls OnHeightChange.
void ItemBar::CheckLines()
{
    ItemsChanged();
    const int lines = Lines().lines;
    HideOverflowButton();
    if (lines == lines_)
        return;
    lines_ = lines;
    updateGeometry();
    update();
    if (OnHeightChange)
        OnHeightChange();
}

// Qt's extension button is found by its object name among direct children, and is hidden only
// while the bar has several lines.
void ItemBar::HideOverflowButton()
{
    if (lines_ <= 1)
        return;
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->objectName() == QLatin1String("qt_menubar_ext_button"))
            child->hide();
}

QAction* ItemBar::OpenAction() const
{
    QAction* current = activeAction();
    // An action counts as open only while its drop-down is visible.
    return current && current->menu() && current->menu()->isVisible() ? current : nullptr;
}

void ItemBar::actionEvent(QActionEvent* event)
{
    ItemsChanged();
    QMenuBar::actionEvent(event);
    // CheckLines runs after Qt has handled the event, so actions() already shows the change.
    CheckLines();
}

void ItemBar::resizeEvent(QResizeEvent* event)
{
    // Cells are mirrored against the bar's rect, so a resize makes the cached layout stale.
    ItemsChanged();
    QMenuBar::resizeEvent(event);
    HideOverflowButton();
}

void ItemBar::paintEvent(QPaintEvent* event)
{
    const LineLayout layout = Lines();
    if (layout.lines <= 1) {
        QMenuBar::paintEvent(event);
        return;
    }
    // Qt shows it again whenever its own one-line layout overflows.
    HideOverflowButton();
    // Qt's update regions follow its one-line layout, so anything less than the whole bar is
    // widened to a full repaint.
    if (event->region() != QRegion(rect()))
        update();

    QPainter painter(this);
    QRegion emptyArea(rect());
    const QAction* open = OpenAction();
    for (const ItemCell& cell : layout.cells) {
        QStyleOptionMenuItem option;
        initStyleOption(&option, cell.action);
        // Qt's own hover needs its own layout; the item under the mouse
        // shows raised unless a drop-down is open.
        if (!open && cell.action == hover_.data() && cell.action->isEnabled())
            option.state |= QStyle::State_Selected;
        emptyArea -= cell.rect;
        DrawCell(this, painter, QStyle::CE_MenuBarItem, option, cell.rect);
    }
    // The frame is drawn after the cells when the style gives the bar a non-zero panel width.
    if (const int frame = style()->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, this))
        DrawFrame(this, painter, QStyle::PE_PanelMenuBar, frame);
    // Clipping to the parts no cell covers lets the empty-area fill leave the items untouched.
    painter.setClipRegion(emptyArea);
    QStyleOptionMenuItem empty;
    empty.palette = palette();
    empty.state = QStyle::State_None;
    empty.menuItemType = QStyleOptionMenuItem::EmptyArea;
    empty.checkType = QStyleOptionMenuItem::NotCheckable;
    empty.rect = rect();
    empty.menuRect = rect();
    style()->drawControl(QStyle::CE_MenuBarEmptyArea, &empty, &painter, this);
}

void ItemBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!HasLines()) {
        QMenuBar::mouseMoveEvent(event);
        return;
    }
    QAction* action = ItemAt(event->position().toPoint());
    // Repaints only when the item under the pointer changes.
    if (action != hover_.data()) {
        hover_ = action;
        update();
    }
    // With a drop-down open, the one of the item under the mouse opens.
    if (action && action->isEnabled() && OpenAction() && action != activeAction())
        setActiveAction(action);
}

void ItemBar::mousePressEvent(QMouseEvent* event)
{
    if (!HasLines()) {
        QMenuBar::mousePressEvent(event);
        return;
    }
    // Non-left presses are ignored and not passed to Qt.
    if (event->button() != Qt::LeftButton)
        return;
    QAction* action = ItemAt(event->position().toPoint());
    QAction* open = OpenAction();
    // The pressed item is remembered so that a release over the same item triggers it.
    pressed_ = action;
    // A press on the open item or on empty space closes the drop-down.
    if (open && (action == open || !action)) {
        open->menu()->hide(); // a second press closes it
        pressed_ = nullptr;
    } else if (action && action->isEnabled()) {
        setActiveAction(action);
    }
    update();
}

void ItemBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (!HasLines()) {
        QMenuBar::mouseReleaseEvent(event);
        return;
    }
    QAction* action = ItemAt(event->position().toPoint());
    QAction* pressed = pressed_.data();
    pressed_ = nullptr;
    // Items with menus open on press; items without one trigger only when the left button is
    // released over the item that was pressed.
    if (event->button() == Qt::LeftButton && action && action == pressed && !action->menu() && action->isEnabled())
        action->trigger();
}

bool ItemBar::event(QEvent* event)
{
    // The accelerator of an item's caption (Alt and the letter) opens its
    // menu, or chooses an item without sub-items. The bar takes no keyboard
    // focus: the menu takes the keys while it is open, then the control that
    // had them has them again.
    if (event->type() == QEvent::Shortcut) {
        // The first visible, enabled action whose mnemonic matches takes the shortcut; other
        // events, and shortcuts that match none, go to the base class.
        const QKeySequence key = static_cast<QShortcutEvent*>(event)->key();
        for (QAction* action : actions()) {
            if (!action->isVisible() || !action->isEnabled() || QKeySequence::mnemonic(action->text()) != key)
                continue;
            if (action->menu())
                setActiveAction(action);
            else
                action->trigger();
            return true;
        }
    }
    return StyledItems<QMenuBar>::event(event);
}

void ItemBar::leaveEvent(QEvent* event)
{
    QMenuBar::leaveEvent(event);
    // Leaving the bar clears the hover highlight.
    if (hover_) {
        hover_ = nullptr;
        update();
    }
}

namespace {

const QAction* StyledActionOf(const QWidget* widget)
{
    // Other widgets give nullptr, so MenuStyle draws their items with the base style.
    if (const auto* menu = dynamic_cast<const ItemMenu*>(widget))
        return menu->StyledAction();
    if (const auto* bar = dynamic_cast<const ItemBar*>(widget))
        return bar->StyledAction();
    return nullptr;
}

} // namespace

// Parented to the bar, so it is deleted with it; it watches the window's resizes and fits the bar
// once at once.
BarWidthKeeper::BarWidthKeeper(QWidget* window, QMenuBar* bar) : QObject(bar), window_(window), bar_(bar)
{
    window->installEventFilter(this);
    Fit();
}

void BarWidthKeeper::Fit()
{
    // Pins the bar at the window's top-left across its full width, with the height from sizeHint,
    // which includes any extra lines.
    if (window_ && bar_)
        bar_->setGeometry(0, 0, window_->width(), bar_->sizeHint().height());
}

bool BarWidthKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Resize)
        Fit();
    // Returning false lets the window handle its own resize as well.
    return false;
}

} // namespace e3
