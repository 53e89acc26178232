/*
 * Shows a row of tabs over stacked sheets: a frame widget carries a QTabBar and a page area, and
 * ChildAdded and ChildRemoved keep each Te3TabSheet child in pages_. Page indexes count every
 * sheet; tab indexes count only sheets whose tab is visible, and PageForTab maps one to the other.
 * SyncTabs rebuilds the bar from pages_ under syncing_, so only a user's pick reaches
 * TabBarChanged and SelectTabByUser. That path asks OnChanging, switches through SetActivePage,
 * then fires OnChange. In MultiLine mode LayOutTabRows places the tabs, and TabRect replaces the
 * bar's own geometry for painting, hit testing and layout.
 */
#include "e3/pages/PageControl.h"

#include "e3/common/FilledWidget.h"
#include "e3/common/Focus.h"
#include "e3/pages/TabRows.h"
#include "framework/ApplicationException.h"
#include "framework/StandardProps.h"
#include "framework/Collection.h"
#include "framework/Drag.h"
#include "framework/Form.h"
#include "framework/InputBridge.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionTab>
#include <QWheelEvent>

#include <algorithm>

namespace e3 {

const fw::TEnumType TabPositionType {"TTabPosition", {"tpTop", "tpBottom", "tpLeft", "tpRight"}};
const fw::TEnumType TabStyleType {"TTabStyle", {"tsTabs", "tsButtons", "tsFlatButtons"}};
const fw::TEventType TabGetImageEventType {"TTabGetImageEvent", typeid(TTabGetImageEvent)};
const fw::TEventType DrawTabEventType {"TDrawTabEvent", typeid(TDrawTabEvent)};

// ---------------------------------------------------------------------------
// The tab row. Highlighted tabs get a wash of the selection colour over what
// the style drew.

// The control's window: the tab row and the page area sit on it.
class Te3CustomPageControl::Frame : public OwnedWidget<QWidget, Te3CustomPageControl> {
public:
    using OwnedWidget::OwnedWidget;
    Te3CustomPageControl* Owner() const { return owner_; }
};

class Te3CustomPageControl::TabBarWidget : public QTabBar {
public:
    // Scroll buttons start on and SetMultiLine switches them off. Mouse tracking delivers moves
    // with no button down, which keeps the hot tab current.
    explicit TabBarWidget(Frame* frame) : QTabBar(frame), frame_(frame)
    {
        setDrawBase(false);
        setExpanding(false);
        setUsesScrollButtons(true);
        // A tab under the pointer lights up only with HotTrack (below).
        setAttribute(Qt::WA_Hover, false);
        setMouseTracking(true);
    }

    int Hot() const { return hot_; }
    void ClearHot() { TrackHot(-1); }

protected:
    // The tabs are drawn one of three ways: the control's own rows in MultiLine mode, the bar's
    // own painting, or PaintOwnerDrawn when OwnerDraw is set (whose options use TabRect in
    // MultiLine mode too). The washes are painted over the result.
    void paintEvent(QPaintEvent* event) override
    {
        // Once the guard reads empty, only the bar's plain painting runs and the washes are
        // skipped.
        fw::Guard<Te3CustomPageControl> owner(frame_->Owner());
        if (owner && owner->multiLine_ && !owner->GetOwnerDraw()) {
            // The rows are this control's own; the style draws each tab in
            // its place, the selected one last, over its neighbours.
            QPainter painter(this);
            for (int i = 0; i < count(); ++i)
                if (i != currentIndex())
                    DrawTab(painter, i);
            if (currentIndex() >= 0)
                DrawTab(painter, currentIndex());
        } else if (!owner || !owner->GetOwnerDraw()) {
            QTabBar::paintEvent(event);
        } else {
            QPainter painter(this);
            owner->PaintOwnerDrawn(*this, painter);
        }
        if (!owner)
            return;
        QPainter painter(this);
        QColor wash = palette().color(QPalette::Highlight);
        wash.setAlpha(90);
        for (int i = 0; i < count(); ++i)
            if (owner->TabHighlighted(i))
                painter.fillRect(owner->TabRect(i).adjusted(2, 2, -2, -1), wash);
        if (hot_ >= 0 && hot_ < count() && hot_ != currentIndex()) {
            QColor light = palette().color(QPalette::Highlight);
            light.setAlpha(40);
            painter.fillRect(owner->TabRect(hot_).adjusted(2, 2, -2, -1), light);
        }
    }

    void leaveEvent(QEvent* event) override
    {
        TrackHot(-1);
        QTabBar::leaveEvent(event);
    }

    // A press on a docked control's tab (with the tab style) picks the
    // control up; moved far enough it is dragged to dock elsewhere.
    void mousePressEvent(QMouseEvent* event) override
    {
        // Each press starts with no drag recorded. A drag is set up below only for a left press on
        // a docked client's tab in the tsTabs style.
        drag_ = {};
        fw::Guard<Te3CustomPageControl> owner(frame_->Owner());
        const int tab = TabAt(event->position().toPoint());
        // The bar's own press handling would hit-test its own tab layout rather than the drawn
        // rows, so the pick is made here from TabAt.
        if (owner && owner->multiLine_) {
            if (event->button() == Qt::LeftButton && tab >= 0 && tab != currentIndex())
                setCurrentIndex(tab);
        } else {
            QTabBar::mousePressEvent(event);
        }
        if (!owner || event->button() != Qt::LeftButton || owner->GetStyle() != tsTabs)
            return;
        if (fw::TControl* client = owner->DockClientOfTab(tab)) {
            const QPoint global = event->globalPosition().toPoint();
            const QWidget* w = client->Widget();
            // The grab is the press measured from the control's top left on screen. Pressed at
            // (500,300) with the control at (420,260), it is (80,40); a control without a widget
            // gets (0,0).
            drag_ = {fw::Guard<fw::TControl>(client), global, global - (w ? w->mapToGlobal(QPoint(0, 0)) : global),
                     false};
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        {
            Te3CustomPageControl* owner = frame_->Owner();
            TrackHot(owner && owner->hotTrack_ ? TabAt(event->position().toPoint()) : -1);
        }
        fw::TControl* client = drag_.client.get();
        if (!client || !(event->buttons() & Qt::LeftButton)) {
            drag_ = {};
            QTabBar::mouseMoveEvent(event);
            return;
        }
        const QPoint global = event->globalPosition().toPoint();
        // The drag turns active once the pointer has moved DragThreshold or more in Manhattan
        // distance. Only that first crossing sets the cursor and calls OnStartDock.
        if (!drag_.active && (global - drag_.pressedAt).manhattanLength() >= fw::DragThreshold) {
            drag_.active = true;
            setCursor(Qt::DragMoveCursor);
            if (client->OnStartDock) {
                fw::TObject* dragObject = nullptr;
                client->OnStartDock(client, dragObject);
            }
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The drag is copied and cleared before EndTabDrag, so handlers run from there find no
        // drag under way.
        const TabDrag drag = drag_;
        drag_ = {};
        unsetCursor();
        fw::Guard<Te3CustomPageControl> owner(frame_->Owner());
        if (drag.active && owner && drag.client && event->button() == Qt::LeftButton) {
            owner->EndTabDrag(*drag.client.get(), event->globalPosition().toPoint(), drag.grab);
            return;
        }
        QTabBar::mouseReleaseEvent(event);
    }

    // Escape ends a tab drag with the control where it was.
    void keyPressEvent(QKeyEvent* event) override
    {
        // The guard is copied out before drag_ is cleared; OnEndDock then gets no target and a
        // zero position.
        if (event->key() == Qt::Key_Escape && drag_.active) {
            fw::Guard<fw::TControl> client = drag_.client;
            drag_ = {};
            unsetCursor();
            if (fw::TControl* c = client.get(); c && c->OnEndDock)
                c->OnEndDock(c, nullptr, 0, 0);
            return;
        }
        QTabBar::keyPressEvent(event);
    }

    // The wheel does not turn the pages, as on the platform's tab control:
    // the turn goes on to the parents.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

    // A double click on a docked control's tab floats the control.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // Only a left double click on a tab that DockClientOfTab resolves floats the control; any
        // other goes to the bar.
        Te3CustomPageControl* owner = frame_->Owner();
        const int tab = TabAt(event->position().toPoint());
        if (owner && event->button() == Qt::LeftButton && owner->DockClientOfTab(tab)) {
            owner->FloatTab(tab);
            return;
        }
        QTabBar::mouseDoubleClickEvent(event);
    }

public:
    // In MultiLine mode the rectangle becomes TabRect, so the style draws each tab where TabAt
    // finds it.
    QStyleOptionTab TabOption(int index) const
    {
        QStyleOptionTab option;
        initStyleOption(&option, index);
        if (Te3CustomPageControl* owner = frame_->Owner(); owner && owner->multiLine_)
            option.rect = owner->TabRect(index);
        return option;
    }

    QSize NaturalSize(int index) const { return tabSizeHint(index); }

    // Returns -1 off every tab. MultiLine mode checks the TabRect rectangles in tab order, and the
    // first one containing the point wins.
    int TabAt(QPoint point) const
    {
        Te3CustomPageControl* owner = frame_->Owner();
        if (!owner || !owner->multiLine_)
            return tabAt(point);
        for (int i = 0; i < count(); ++i)
            if (owner->TabRect(i).contains(point))
                return i;
        return -1;
    }

private:
    // Filled by a left press on a docked tab; active stays false until the pointer passes the drag
    // threshold.
    struct TabDrag {
        fw::Guard<fw::TControl> client;
        QPoint pressedAt; // screen coordinates
        QPoint grab;      // the press from the control's top left
        bool active = false;
    };
    void DrawTab(QPainter& painter, int index)
    {
        const QStyleOptionTab option = TabOption(index);
        style()->drawControl(QStyle::CE_TabBarTab, &option, &painter, this);
    }

    void TrackHot(int tab)
    {
        if (tab == hot_)
            return;
        hot_ = tab;
        update();
    }

    Frame* frame_;
    TabDrag drag_;
    int hot_ = -1;
};

namespace {

// A left press on the tab row takes the focus to it from outside the page
// control before the press is the control's, as the platform's tab control
// does. Focus on a page is left to the page change, which moves it with the
// page or keeps it where a field refuses to let it go.
class TabRowFocus : public QObject {
public:
    TabRowFocus(QWidget* tabRow, QWidget* frame) : QObject(tabRow), tabRow_(tabRow), frame_(frame) {}

protected:
    // Only left presses on the tab row count. The focus moves only when it is outside the frame (a
    // null focus widget included) and the row is enabled. The press is never consumed, so the bar
    // still handles it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != tabRow_ || event->type() != QEvent::MouseButtonPress ||
            static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        QWidget* focus = QApplication::focusWidget();
        if (focus != frame_ && !frame_->isAncestorOf(focus) && tabRow_->isEnabled())
            tabRow_->setFocus(Qt::MouseFocusReason);
        return false;
    }

private:
    QWidget* tabRow_;
    QWidget* frame_;
};

} // namespace

// Ctrl+Tab and Ctrl+Shift+Tab that the focused control inside the page
// control leaves unused reach the frame on their way up.
class Te3CustomPageControl::PageKeys : public QObject {
public:
    // The guard lets a press that arrives after the control is gone still be swallowed without
    // selecting anything.
    PageKeys(Te3CustomPageControl* owner, QObject* parent) : QObject(parent), owner_(owner) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers();
        // Forward only for Key_Tab without Shift; Key_Backtab always goes backwards.
        if (!(mods & Qt::ControlModifier) || (mods & Qt::AltModifier) ||
            (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab))
            return false;
        if (Te3CustomPageControl* owner = owner_.get())
            owner->SelectNextPage(key->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
        return true;
    }

private:
    fw::Guard<Te3CustomPageControl> owner_;
};

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3CustomPageControl::StaticClass()
{
    static const fw::TClassInfo info {"Te3CustomPageControl", &fw::TWinControl::StaticClass(), {}};
    return info;
}

Te3CustomPageControl::Te3CustomPageControl(fw::TComponent* owner)
    : Te3Control(owner, {kHintWords, &Te3PageControl::StaticClass}, EnabledRule::plain)
    , frame_(new Frame(this))
    , tabBar_(new TabBarWidget(frame_))
    , pageArea_(new QWidget(frame_))
{
    frame_->setAutoFillBackground(true);
    // The lambda reaches the control through frame->Owner() under a guard instead of capturing
    // this, and the connection ends with the frame.
    QObject::connect(tabBar_, &QTabBar::currentChanged, frame_, [frame = frame_](int index) {
        fw::Guard<Te3CustomPageControl> control(frame->Owner());
        if (control)
            control->TabBarChanged(index);
        // The rows turn round to bring the selected one to the page.
        if (control && control->multiLine_)
            control->Relayout();
    });
    // PageKeys and TabRowFocus are parented to the widgets they watch, so each goes with its
    // widget.
    frame_->installEventFilter(new PageKeys(this, frame_));
    OwnWidget(frame_);
    // The tab row is the control's face: a press on it is the control's.
    fw::InstallInputBridge(this, tabBar_);
    tabBar_->installEventFilter(new TabRowFocus(tabBar_, frame_));
    SetTabStop(true);
    SetBounds(0, 0, 289, 193);
}

// The page control publishes no Enabling: what it passes to its sheets is
// recorded as their own wish, so enabling it again enables every sheet.
void Te3CustomPageControl::SetEnabled(bool value)
{
    cascade_.SetEnabled(*this, value, [this](bool v) { fw::TWinControl::SetEnabled(v); });
}

void Te3CustomPageControl::SetLockedEdit(bool value)
{
    cascade_.SetLockedEdit(*this, value);
}

QTabBar* Te3CustomPageControl::TabBar() const
{
    return tabBar_;
}

QWidget* Te3CustomPageControl::ClientWidget() const
{
    return pageArea_;
}

// MultiLine mode gives one row thickness per row, at least one row even with no tabs. Otherwise a
// fixed TabHeight wins, else the size hint with a floor of font height plus 8; a side bar gets
// three floors. A font 16 high gives at least 24 for a top bar and 72 for a side bar.
int32_t Te3CustomPageControl::BarThickness() const
{
    if (multiLine_) {
        const TabRowLayout rows = Rows();
        return std::max(1, rows.rows) * RowThickness();
    }
    if (tabHeight_ > 0)
        return tabHeight_;
    const QSize hint = tabBar_->sizeHint();
    const int fallback = tabBar_->fontMetrics().height() + 8;
    return BarIsVertical() ? std::max(hint.width(), fallback * 3) : std::max(hint.height(), fallback);
}

// The bar takes width only when it stands at a side, and height only on top or bottom; neither
// result goes below 0.
int32_t Te3CustomPageControl::ClientWidth() const
{
    return std::max(0, GetWidth() - (BarIsVertical() ? BarThickness() : 0));
}

int32_t Te3CustomPageControl::ClientHeight() const
{
    return std::max(0, GetHeight() - (BarIsVertical() ? 0 : BarThickness()));
}

void Te3CustomPageControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    fw::TWinControl::SetBounds(left, top, width, height);
    PlaceBar();
}

void Te3CustomPageControl::PlaceBar()
{
    const int w = GetWidth();
    const int h = GetHeight();
    if (multiLine_) {
        // The rows stand on both sides of the page; the tab row spans the
        // control under the page area.
        const TabRowLayout rows = Rows();
        const int row = RowThickness();
        const int nearSide = std::max(1, rows.nearRows) * row;
        const int farSide = rows.farRows * row;
        tabBar_->setGeometry(0, 0, w, h);
        // The room at the top or left edge is the near rows (at least one) for tpTop and tpLeft,
        // and the far rows otherwise. With tpTop, rows 24 high and two near rows, the page area
        // starts at y 48.
        const int lowSide = tabPosition_ == tpTop || tabPosition_ == tpLeft ? nearSide : farSide;
        if (BarIsVertical())
            pageArea_->setGeometry(lowSide, 0, ClientWidth(), ClientHeight());
        else
            pageArea_->setGeometry(0, lowSide, ClientWidth(), ClientHeight());
        pageArea_->raise();
        return;
    }
    // A single row is a strip along its edge and the page area fills the rest. With tpBottom, a
    // control 193 high and a bar 30 thick, the bar starts at y 163.
    const int bar = BarThickness();
    switch (tabPosition_) {
    case tpTop:
        tabBar_->setGeometry(0, 0, w, bar);
        pageArea_->setGeometry(0, bar, ClientWidth(), ClientHeight());
        break;
    case tpBottom:
        tabBar_->setGeometry(0, std::max(0, h - bar), w, bar);
        pageArea_->setGeometry(0, 0, ClientWidth(), ClientHeight());
        break;
    case tpLeft:
        tabBar_->setGeometry(0, 0, bar, h);
        pageArea_->setGeometry(bar, 0, ClientWidth(), ClientHeight());
        break;
    case tpRight:
        tabBar_->setGeometry(std::max(0, w - bar), 0, bar, h);
        pageArea_->setGeometry(0, 0, ClientWidth(), ClientHeight());
        break;
    }
}

// MultiLine lays the rows out itself, so the scroll buttons serve only a single row.
void Te3CustomPageControl::SetMultiLine(bool value)
{
    multiLine_ = value;
    tabBar_->setUsesScrollButtons(!value);
    Relayout();
}

void Te3CustomPageControl::SetHotTrack(bool value)
{
    hotTrack_ = value;
    if (!value)
        tabBar_->ClearHot();
}

void Te3CustomPageControl::SetRaggedRight(bool value)
{
    raggedRight_ = value;
    Relayout();
}

void Te3CustomPageControl::SetScrollOpposite(bool value)
{
    scrollOpposite_ = value;
    Relayout();
}

int32_t Te3CustomPageControl::HotTab() const
{
    return tabBar_->Hot();
}

int32_t Te3CustomPageControl::TabRowCount() const
{
    if (multiLine_)
        return Rows().rows;
    return tabBar_->count() > 0 ? 1 : 0;
}

// Measures each tab along the bar: width on top or bottom, height at a side. It passes the
// lengths, the control's length on that axis, the current tab and the two flags to LayOutTabRows.
TabRowLayout Te3CustomPageControl::Rows() const
{
    std::vector<int> lengths;
    for (int i = 0; i < tabBar_->count(); ++i) {
        const QSize size = tabBar_->NaturalSize(i);
        lengths.push_back(BarIsVertical() ? size.height() : size.width());
    }
    return LayOutTabRows(lengths, BarIsVertical() ? GetHeight() : GetWidth(), tabBar_->currentIndex(), raggedRight_,
                         scrollOpposite_);
}

// A fixed TabHeight wins; otherwise the thickest tab across the bar, at least font height plus 8.
int32_t Te3CustomPageControl::RowThickness() const
{
    if (tabHeight_ > 0)
        return tabHeight_;
    int thickness = tabBar_->fontMetrics().height() + 8;
    for (int i = 0; i < tabBar_->count(); ++i) {
        const QSize size = tabBar_->NaturalSize(i);
        thickness = std::max(thickness, BarIsVertical() ? size.width() : size.height());
    }
    return thickness;
}

// An index outside the bar's tabs gives an empty rectangle; a single row uses the bar's own
// rectangle.
QRect Te3CustomPageControl::TabRect(int32_t tabIndex) const
{
    if (tabIndex < 0 || tabIndex >= tabBar_->count())
        return {};
    if (!multiLine_)
        return tabBar_->tabRect(tabIndex);
    const TabRowLayout rows = Rows();
    const TabPlace& place = rows.places[static_cast<size_t>(tabIndex)];
    const int row = RowThickness();
    // Rows away from the page, counted from the control's edge on that side.
    const int fromEdge = ((place.farSide ? rows.farRows : rows.nearRows) - 1 - place.depth) * row;
    // Depth 0 is the row next to the page, so with three rows 24 high it sits 48 from its edge.
    // Near rows start from the low edge for tpTop and tpLeft, far rows for the other positions. On
    // the high edge the offset counts back: in a control 193 high that row starts at 193 - 48 - 24
    // = 121.
    const bool lowEdge = (tabPosition_ == tpTop || tabPosition_ == tpLeft) != place.farSide;
    const int across = lowEdge ? fromEdge : (BarIsVertical() ? GetWidth() : GetHeight()) - fromEdge - row;
    return BarIsVertical() ? QRect(across, place.start, row, place.length)
                           : QRect(place.start, across, place.length, row);
}

// Needed after changes that can move tabs between rows: it places the bar, realigns the children
// and repaints the tabs.
void Te3CustomPageControl::Relayout()
{
    PlaceBar();
    AlignControls();
    tabBar_->update();
}

// Button styles put the bar in document mode; dragging docked tabs works only with tsTabs.
void Te3CustomPageControl::SetStyle(TTabStyle value)
{
    style_ = value;
    tabBar_->setDocumentMode(value != tsTabs);
}

// A negative height becomes 0, and 0 lets the height follow the tabs.
void Te3CustomPageControl::SetTabHeight(int32_t value)
{
    tabHeight_ = std::max(0, value);
    PlaceBar();
    AlignControls();
}

// A width above 0 fixes every tab at that width through a style sheet. 0 or a negative value
// clears the sheet.
void Te3CustomPageControl::SetTabWidth(int32_t value)
{
    tabWidth_ = std::max(0, value);
    tabBar_->setStyleSheet(tabWidth_ > 0
                               ? QStringLiteral("QTabBar::tab { min-width: %1px; max-width: %1px; }").arg(tabWidth_)
                               : QString());
    PlaceBar();
}

void Te3CustomPageControl::SetTabPosition(TTabPosition value)
{
    tabPosition_ = value;
    static constexpr QTabBar::Shape shapes[] {QTabBar::RoundedNorth, QTabBar::RoundedSouth, QTabBar::RoundedWest,
                                              QTabBar::RoundedEast};
    tabBar_->setShape(shapes[value]);
    PlaceBar();
    AlignControls();
}

// This index counts every sheet in pages_, whether its tab is visible or not.
Te3TabSheet* Te3CustomPageControl::Page(int32_t index) const
{
    if (index < 0 || index >= PageCount())
        return nullptr;
    return pages_[static_cast<size_t>(index)].sheet;
}

int32_t Te3CustomPageControl::IndexOfPage(const Te3TabSheet* page) const
{
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].sheet == page)
            return static_cast<int32_t>(i);
    return -1;
}

// Takes the page out and reinserts it at index among the rest: moving A to 2 in A B C D gives B C
// A D. An unknown page, an index out of range or no move changes nothing.
void Te3CustomPageControl::MovePage(Te3TabSheet* page, int32_t index)
{
    const int32_t from = IndexOfPage(page);
    if (from < 0 || index < 0 || index >= PageCount() || from == index)
        return;
    const PageEntry entry = pages_[static_cast<size_t>(from)];
    pages_.erase(pages_.begin() + from);
    pages_.insert(pages_.begin() + index, entry);
    SyncTabs();
}

// Counts only sheets whose tab is visible: with A shown, B hidden and C shown, tab 1 is C. Gives
// null for a negative or too large index.
Te3TabSheet* Te3CustomPageControl::PageForTab(int32_t tabIndex) const
{
    if (tabIndex < 0)
        return nullptr;
    int32_t shown = 0;
    for (const PageEntry& entry : pages_) {
        if (!entry.sheet->GetTabVisible())
            continue;
        if (shown == tabIndex)
            return entry.sheet;
        ++shown;
    }
    return nullptr;
}

bool Te3CustomPageControl::TabHighlighted(int32_t tabIndex) const
{
    const Te3TabSheet* page = PageForTab(tabIndex);
    return page && page->GetHighlighted();
}

void Te3CustomPageControl::ShowOnly(Te3TabSheet* page)
{
    for (const PageEntry& entry : pages_)
        if (entry.sheet != page)
            entry.sheet->SetVisible(false);
    if (page) {
        page->SetVisible(true);
        if (QWidget* widget = page->Widget())
            widget->raise();
    }
}

// A sheet of another control is ignored. Choosing the active page again only brings the bar back
// in line, which undoes a refused click.
void Te3CustomPageControl::SetActivePage(Te3TabSheet* page)
{
    if (page && page->PageControl() != this)
        return;
    Te3TabSheet* old = activePage_.get();
    if (page == old) {
        SyncTabs();
        return;
    }
    fw::Guard<Te3CustomPageControl> self(this);
    fw::Guard<Te3TabSheet> oldGuard(old);
    fw::Guard<Te3TabSheet> pageGuard(page);
    const bool focusInOld = old && FocusWithin(*old);
    if (focusInOld) {
        // The focused control may refuse to let the focus go (a date edit
        // holding a date that cannot be): then the old page stays, its tab
        // comes back, and nothing changes.
        if (QWidget* oldWidget = old->Widget())
            oldWidget->setFocus(Qt::OtherFocusReason);
        if (!self)
            return;
        // The switch is dropped when the old page went away during the focus move, or when the
        // focus did not stay on the old page's widget.
        if (!oldGuard || (oldGuard->Widget() && QApplication::focusWidget() != oldGuard->Widget())) {
            SyncTabs();
            return;
        }
    }
    // While set, SetTabIndex ignores calls made during the switch.
    settingActive_ = true;
    activePage_ = page;
    ShowOnly(page);
    SyncTabs();
    settingActive_ = false;
    // The new page's OnShow runs before the old page's OnHide, and the switch stops after either
    // one if the control is gone.
    if (page && page->OnShow) {
        page->OnShow(page);
        if (!self)
            return;
    }
    if (oldGuard && oldGuard->OnHide) {
        oldGuard->OnHide(oldGuard.get());
        if (!self)
            return;
    }
    // Only focus that was on the old page follows. It goes to the new page's first focusable
    // control, or to the tab row when there is none or the page went away.
    if (focusInOld) {
        QWidget* target = pageGuard ? FirstFocusable(*pageGuard.get()) : nullptr;
        if (target)
            target->setFocus(Qt::OtherFocusReason);
        else
            tabBar_->setFocus(Qt::OtherFocusReason);
    }
}

int32_t Te3CustomPageControl::GetActivePageIndex() const
{
    return IndexOfPage(activePage_.get());
}

void Te3CustomPageControl::SetActivePageIndex(int32_t value)
{
    SetActivePage(Page(value));
}

int32_t Te3CustomPageControl::GetTabIndex() const
{
    const Te3TabSheet* page = activePage_.get();
    return page ? page->TabIndex() : -1;
}

// A tab index with no sheet behind it changes nothing.
void Te3CustomPageControl::SetTabIndex(int32_t value)
{
    if (settingActive_)
        return;
    if (Te3TabSheet* page = PageForTab(value))
        SetActivePage(page);
}

// True when the page changed and OnChange ran, and also when the control was destroyed during the
// switch. A refusal leaves the bar resynced, so its current tab goes back to the active page.
bool Te3CustomPageControl::SelectTabByUser(int32_t tabIndex)
{
    Te3TabSheet* page = PageForTab(tabIndex);
    if (!page || page == activePage_.get()) {
        SyncTabs();
        return false;
    }
    fw::Guard<Te3CustomPageControl> self(this);
    bool allow = true;
    if (OnChanging) {
        OnChanging(this, allow);
        if (!self)
            return false;
    }
    if (!allow) {
        SyncTabs();
        return false;
    }
    // The handler may have removed or moved the page.
    if (page != PageForTab(tabIndex) && IndexOfPage(page) < 0) {
        // A page still in the list goes ahead even if it moved to another tab.
        SyncTabs();
        return false;
    }
    SetActivePage(page);
    if (!self)
        return true;
    // The focused control on the old page kept the focus: no change.
    if (activePage_.get() != page)
        return false;
    if (OnChange)
        OnChange(this);
    return true;
}

// Walks page indexes with wraparound, skipping hidden tabs. Going back adds count - 1, so with 4
// pages, 0 steps back to 3. When only the active page has a visible tab, the walk returns to it
// and SelectTabByUser refuses.
bool Te3CustomPageControl::SelectNextPage(bool forward)
{
    const int32_t count = PageCount();
    if (count == 0)
        return false;
    const int32_t from = GetActivePageIndex();
    const int32_t step = forward ? 1 : count - 1;
    // Without an active page the search starts before the first page
    // (or after the last one going back).
    int32_t at = from >= 0 ? from : (forward ? count - 1 : 0);
    for (int32_t n = 0; n < count; ++n) {
        at = (at + step) % count;
        Te3TabSheet* page = Page(at);
        if (page->GetTabVisible())
            return SelectTabByUser(page->TabIndex());
    }
    return false;
}

void Te3CustomPageControl::SetImages(fw::TCustomImageList* value)
{
    images_ = value;
    SyncTabs();
}

// Starts from the sheet's ImageIndex, or 0 when the tab has no sheet; OnGetImageIndex may change
// it.
int32_t Te3CustomPageControl::TabImageIndex(int32_t tabIndex)
{
    const Te3TabSheet* page = PageForTab(tabIndex);
    int32_t index = page ? page->GetImageIndex() : 0;
    if (OnGetImageIndex)
        OnGetImageIndex(this, tabIndex, index);
    return index;
}

// The icon size follows the list. A tab whose image is missing gets an empty icon; without a list
// every icon is cleared and the icon size stays as it was.
void Te3CustomPageControl::SyncTabImages()
{
    fw::TCustomImageList* images = images_.get();
    if (images)
        tabBar_->setIconSize(QSize(images->GetWidth(), images->GetHeight()));
    for (int tab = 0; tab < tabBar_->count(); ++tab) {
        QIcon icon;
        if (images) {
            const QImage image = images->GetImage(TabImageIndex(tab));
            if (!image.isNull())
                icon = QIcon(QPixmap::fromImage(image));
        }
        tabBar_->setTabIcon(tab, icon);
    }
}

void Te3CustomPageControl::SetOwnerDraw(bool value)
{
    ownerDraw_ = value;
    tabBar_->update();
}

// The style draws only each tab's outline. Inside it, the face colour is filled, or OnDrawTab
// paints with canvas_ pointing at this painter for that call only. The loop stops once the control
// is gone.
void Te3CustomPageControl::PaintOwnerDrawn(QTabBar& bar, QPainter& painter)
{
    fw::Guard<Te3CustomPageControl> self(this);
    const QColor face = frame_->palette().color(QPalette::Window);
    for (int tab = 0; self && tab < bar.count(); ++tab) {
        QStyleOptionTab option = tabBar_->TabOption(tab);
        bar.style()->drawControl(QStyle::CE_TabBarTabShape, &option, &painter, &bar);
        // The face inside the outline the style drew.
        const QRect r = option.rect.adjusted(2, 2, -2, -2);
        // Saving and restoring per tab keeps one tab's clip, font, pen and brush, and any handler
        // changes, away from the next.
        painter.save();
        painter.setClipRect(r);
        painter.setFont(bar.font());
        painter.setPen(bar.palette().color(QPalette::WindowText));
        painter.setBrush(face);
        if (!OnDrawTab) {
            painter.fillRect(r, face);
        } else {
            // Right and bottom are left plus width and top plus height: a face at (10,4), 80 by
            // 20, becomes {10, 4, 90, 24}.
            const fw::TRect rect {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
            const bool active = tab == bar.currentIndex();
            canvas_ = &painter;
            fw::RunFromEventLoop([&] {
                if (OnDrawTab)
                    OnDrawTab(this, tab, rect, active);
            });
            if (self)
                canvas_ = nullptr;
        }
        painter.restore();
    }
}

// Changes that SyncTabs makes itself (adding, removing or selecting tabs) arrive while syncing_ is
// set and are ignored.
void Te3CustomPageControl::TabBarChanged(int index)
{
    if (syncing_)
        return;
    SelectTabByUser(index);
}

// Does nothing during destruction. Tabs are reused by position: captions are rewritten only when
// they differ, missing tabs are appended and surplus ones removed from the end. Then icons and the
// current tab follow the active page.
void Te3CustomPageControl::SyncTabs()
{
    if (HasState(fw::csDestroying))
        return;
    syncing_ = true;
    int shown = 0;
    for (const PageEntry& entry : pages_) {
        if (!entry.sheet->GetTabVisible())
            continue;
        const QString caption = QString::fromStdString(entry.sheet->GetText());
        if (shown < tabBar_->count()) {
            if (tabBar_->tabText(shown) != caption)
                tabBar_->setTabText(shown, caption);
        } else {
            tabBar_->addTab(caption);
        }
        ++shown;
    }
    while (tabBar_->count() > shown)
        tabBar_->removeTab(tabBar_->count() - 1);
    SyncTabImages();
    const int current = GetTabIndex();
    if (current >= 0)
        tabBar_->setCurrentIndex(current);
    syncing_ = false;
    tabBar_->update();
    // A single row with automatic height is placed again because the bar's size hint can change
    // with the captions.
    if (multiLine_)
        Relayout();
    else if (tabHeight_ <= 0)
        PlaceBar();
}

void Te3CustomPageControl::SheetChanged()
{
    SyncTabs();
}

// Only tab sheets count. Each is appended hidden, and one with a visible tab becomes active when
// no page is active yet.
void Te3CustomPageControl::ChildAdded(fw::TControl* control)
{
    auto* sheet = dynamic_cast<Te3TabSheet*>(control);
    if (!sheet)
        return;
    // The control pointer is kept so ChildRemoved can match the pointer it gets without casting
    // it.
    pages_.push_back({sheet, control});
    sheet->SetVisible(false);
    if (!activePage_ && sheet->GetTabVisible())
        SetActivePage(sheet);
    else
        SyncTabs();
}

// Removing an inactive sheet only resyncs the bar. When it was active, or none was, activePage_ is
// cleared first so SetActivePage sees no old page. Without a candidate, no page is active.
void Te3CustomPageControl::ChildRemoved(fw::TControl* control)
{
    const auto it =
        std::find_if(pages_.begin(), pages_.end(), [control](const PageEntry& e) { return e.asControl == control; });
    if (it == pages_.end())
        return;
    const size_t at = static_cast<size_t>(it - pages_.begin());
    const bool wasActive = activePage_.get() == it->sheet || !activePage_;
    pages_.erase(it);
    if (!wasActive) {
        SyncTabs();
        return;
    }
    // The next page with a shown tab takes over, or else the one before.
    activePage_ = nullptr;
    Te3TabSheet* next = nullptr;
    // The search starts at the removed sheet's old place, where the following sheet now sits.
    for (size_t i = at; i < pages_.size() && !next; ++i)
        if (pages_[i].sheet->GetTabVisible())
            next = pages_[i].sheet;
    for (size_t i = at; i > 0 && !next; --i)
        if (pages_[i - 1].sheet->GetTabVisible())
            next = pages_[i - 1].sheet;
    if (next)
        SetActivePage(next);
    else
        SyncTabs();
}

void Te3CustomPageControl::Loaded()
{
    fw::TWinControl::Loaded();
    SyncTabs();
}

// The argument is not used; the focus goes to the tab row.
void Te3CustomPageControl::FocusControl(const std::string&)
{
    tabBar_->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3PageControl::StaticClass()
{
    using C = Te3PageControl;
    namespace sp = fw::std_props;
    // PageCount is read only; ActivePage, ActivePageIndex and TabIndex all end in SetActivePage.
    static const fw::TClassInfo info {
        "Te3PageControl",
        &Te3CustomPageControl::StaticClass(),
        fw::TRows<Te3PageControl> {
            fw::prop::Object("ActivePage", Te3TabSheet::StaticClass(), &C::GetActivePage, &C::SetActivePage),
            fw::prop::Integer("ActivePageIndex", &C::GetActivePageIndex, &C::SetActivePageIndex),
            fw::prop::Integer("PageCount", &C::GetPageCount, nullptr),
            fw::prop::Boolean("HotTrack", &C::GetHotTrack, &C::SetHotTrack),
            fw::prop::Object("Images", fw::TCustomImageList::StaticClass(), &C::GetImages, &C::SetImages),
            fw::prop::Boolean("MultiLine", &C::GetMultiLine, &C::SetMultiLine),
            fw::prop::Boolean("RaggedRight", &C::GetRaggedRight, &C::SetRaggedRight),
            fw::prop::Boolean("ScrollOpposite", &C::GetScrollOpposite, &C::SetScrollOpposite),
            fw::prop::Enum("Style", TabStyleType, &C::GetStyle, &C::SetStyle),
            fw::prop::Integer("TabHeight", &C::GetTabHeight, &C::SetTabHeight),
            fw::prop::Integer("TabIndex", &C::GetTabIndex, &C::SetTabIndex),
            fw::prop::Enum("TabPosition", TabPositionType, &C::GetTabPosition, &C::SetTabPosition),
            fw::prop::Integer("TabWidth", &C::GetTabWidth, &C::SetTabWidth),
            sp::DesignMembers(),
        },
        fw::MakeFactory<Te3PageControl>(),
    };
    return info;
}

const fw::TClassInfo& Te3_PageControl::StaticClass()
{
    using C = Te3_PageControl;
    namespace sp = fw::std_props;
    static const fw::TClassInfo info {
        "Te3_PageControl",
        &Te3PageControl::StaticClass(),
        fw::TRows<Te3_PageControl> {
            fw::prop::Boolean("LockedEdit", &C::GetLockedEdit, &C::SetLockedEdit),
            fw::prop::StringAction("_SetFocus", &C::FocusControl),
            sp::DockSite(),
            fw::prop::Boolean("OwnerDraw", &C::GetOwnerDraw, &C::SetOwnerDraw),
            fw::prop::Event("OnChange", fw::NotifyEventType, &C::OnChange),
            fw::prop::Event("OnChanging", fw::ChangingEventType, &C::OnChanging),
            fw::prop::Event("OnGetImageIndex", TabGetImageEventType, &C::OnGetImageIndex),
            fw::prop::Event("OnDrawTab", DrawTabEventType, &C::OnDrawTab),
            sp::Align(),
            sp::Anchors(),
            sp::BiDiMode(),
            sp::Constraints(),
            sp::DragMembers(),
            sp::Parent(),
            sp::ParentBiDiMode(),
            sp::ParentFont(),
            sp::ParentShowHint(),
            sp::PopupMenu(),
            sp::ShowHint(),
            sp::OnContextPopup(),
            sp::DockSiteEvents(),
            sp::DockEvents(),
            sp::DragEvents(),
            sp::FocusEvents(),
            sp::MouseEvents(),
            sp::OnResize(),
        },
        fw::MakeFactory<Te3_PageControl>(),
    };
    return info;
}

} // namespace e3
