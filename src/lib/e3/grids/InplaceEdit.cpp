/*
 * An in-place cell editor for a grid. It is a QLineEdit inset in a widget that may draw a button
 * at its right edge: an ellipsis button that reports clicks to the grid, or a drop-down arrow that
 * opens a pop-up pick list. The grid loads the editor with Take, positions it with Place and reads
 * it back with Text. Keys typed in the line edit pass through EditKey, which hands navigation keys
 * to the grid and lets it veto or replace typed characters. The pick list is a frameless pop-up
 * made on first use and refilled from the grid each time; every close reaches CloseUp through a
 * callback, and typing in it jumps by prefix search.
 */
#include "e3/grids/InplaceEdit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace e3 {

namespace {

// Key codes handed to the grid's EditorKey in place of Qt key values.
constexpr uint16_t vkReturn = 0x0D, vkTab = 0x09, vkUp = 0x26, vkDown = 0x28, vkPrior = 0x21, vkNext = 0x22;
// At most this many rows show before the pick list scrolls; a row is at least PickListItemHeight
// pixels high, or the font height when that is larger.
constexpr int PickListRows = 8;
constexpr int PickListItemHeight = 11;

// Translates Qt modifiers into the framework's shift-state set, one bit at the ssShift, ssCtrl and
// ssAlt positions.
fw::TShiftState ShiftOf(Qt::KeyboardModifiers mods)
{
    fw::TShiftState s = 0;
    if (mods & Qt::ShiftModifier)
        s |= 1u << fw::ssShift;
    if (mods & Qt::ControlModifier)
        s |= 1u << fw::ssCtrl;
    if (mods & Qt::AltModifier)
        s |= 1u << fw::ssAlt;
    return s;
}

// Milliseconds from one process-wide timer started on the first call; the prefix search only
// compares differences, so where zero lies does not matter.
int64_t SteadyMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

// The line edit is always vertically centred; any alignment other than right or centre aligns
// left.
Qt::Alignment ToQt(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

// --- typed prefix -------------------------------------------------------------------

std::optional<int> TPickListSearch::Key(char32_t key, int64_t nowMs, const QStringList& items)
{
    // Only codes 32 to 255 take part. nullopt tells the caller this was no search key, so the list
    // handles it normally; otherwise the result is the first item that starts with the accumulated
    // prefix, case-insensitively, or -1 when none does.
    if (key < 32 || key > 255)
        return std::nullopt;
    // A pause longer than RestartMs starts a new prefix: 'b' then 'r' within the window searches
    // "br", but 'r' after a pause searches "r".
    if (last_ && nowMs - *last_ > RestartMs)
        text_.clear();
    last_ = nowMs;
    // Once the prefix reaches MaxLength, further characters are dropped, but the search still runs
    // on the kept prefix.
    if (text_.size() < MaxLength)
        text_ += QChar(static_cast<char16_t>(key));
    for (int i = 0; i < items.size(); ++i)
        if (items[i].startsWith(text_, Qt::CaseInsensitive))
            return i;
    return -1;
}

// --- pick list ----------------------------------------------------------------------

TPopupListbox::TPopupListbox(std::function<void(bool)> close)
    : QListWidget(nullptr)
    , close_(std::move(close))
    , clock_(&SteadyMs)
{
    // A pop-up: the click elsewhere that closes it does not reach the window
    // below.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    // The list appears without taking activation from the editor's window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// Hides without calling the close callback, because finishing_ makes the Finish in hideEvent
// return early. CloseUp and the editor's destructor use this; there the callback would re-enter
// CloseUp or reach a dying editor.
void TPopupListbox::Drop()
{
    finishing_ = true;
    hide();
    finishing_ = false;
}

// Hides the list and then reports accept to the owner. The flag stops the Finish(false) that
// hide() triggers through hideEvent; without it, a Return would be reported as false before true.
void TPopupListbox::Finish(bool accept)
{
    if (finishing_)
        return;
    finishing_ = true;
    hide();
    finishing_ = false;
    if (close_)
        close_(accept);
}

void TPopupListbox::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter accept, Escape rejects, and Alt+Up or Alt+Down also accepts. Plain arrows
    // and Backspace get the list's own handling.
    const bool alt = event->modifiers() & Qt::AltModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Finish(true); return;
    case Qt::Key_Escape: Finish(false); return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (alt) {
            Finish(true);
            return;
        }
        break;
    case Qt::Key_Backspace: break;
    default: {
        const QString text = event->text();
        // A single character with no Ctrl or Alt feeds the prefix search. The item texts are
        // gathered again on each key, so the search sees the list as it is now.
        if (text.size() == 1 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QStringList items;
            items.reserve(count());
            for (int i = 0; i < count(); ++i)
                items.push_back(item(i)->text());
            if (const std::optional<int> found = search_.Key(text.at(0).unicode(), clock_(), items)) {
                // Any result, even -1, consumes the key, and -1 leaves the current row unchanged.
                // nullopt falls through to the list's own handling.
                if (*found >= 0)
                    setCurrentRow(*found);
                return;
            }
        }
        break;
    }
    }
    QListWidget::keyPressEvent(event);
}

void TPopupListbox::mouseReleaseEvent(QMouseEvent* event)
{
    // Any release closes the list. Over an item, that item becomes current and the list accepts;
    // elsewhere it rejects.
    QListWidget::mouseReleaseEvent(event);
    QListWidgetItem* under = itemAt(event->position().toPoint());
    const bool inside = rect().contains(event->position().toPoint()) && under;
    if (inside)
        setCurrentItem(under);
    Finish(inside);
}

void TPopupListbox::hideEvent(QHideEvent* event)
{
    // When Finish or Drop did the hiding, finishing_ turns this call into a no-op.
    QListWidget::hideEvent(event);
    // Closed by the system (a click elsewhere, the application going
    // inactive): nothing taken.
    Finish(false);
}

// --- editor -------------------------------------------------------------------------

TRxInplaceEdit::TRxInplaceEdit(Te3DrawGrid* grid) : QWidget(grid->Viewport()), grid_(grid), line_(new QLineEdit(this))
{
    // Filling the background covers the grid cell under the 2-pixel margin and behind the button.
    setAutoFillBackground(true);
    // Focus given to the editor goes to the line edit, whose key presses the event filter routes
    // through EditKey.
    setFocusProxy(line_);
    line_->setFrame(false);
    line_->installEventFilter(this);
    // Only user edits reach the grid here, since textEdited does not fire on setText; CloseUp
    // reports an accepted pick itself.
    QObject::connect(line_, &QLineEdit::textEdited, this, [this] {
        if (grid_)
            grid_->EditChanged();
    });
    hide();
}

TRxInplaceEdit::~TRxInplaceEdit()
{
    // Cleared first so nothing in the teardown reaches the grid. The pop-up has no parent, so the
    // editor deletes it, and Drop hides it without the callback that would call CloseUp on this
    // object.
    grid_ = nullptr;
    if (list_) {
        list_->Drop();
        delete list_;
    }
}

void TRxInplaceEdit::Take(TEditStyle style, TAlignment alignment, int32_t maxLength, const std::string& text)
{
    // Any open list closes unaccepted. The text is then selected so that typing replaces it, and a
    // maxLength of 0 or less gives the line edit's usual maximum of 32767. Layout follows because
    // the button width depends on the style.
    CloseUp(false);
    style_ = style;
    alignment_ = alignment;
    line_->setAlignment(ToQt(alignment));
    line_->setMaxLength(maxLength > 0 ? maxLength : 32767);
    line_->setText(QString::fromStdString(text));
    line_->selectAll();
    Layout();
    update();
}

void TRxInplaceEdit::Place(const QRect& cell)
{
    setGeometry(cell);
    // A window not on screen yet hears of its size only when shown.
    Layout();
}

std::string TRxInplaceEdit::Text() const
{
    return line_->text().toStdString();
}

void TRxInplaceEdit::SetText(const std::string& text)
{
    line_->setText(QString::fromStdString(text));
}

int32_t TRxInplaceEdit::ButtonWidth() const
{
    // No button for esSimple; otherwise it is as wide as the style's scroll bar.
    if (style_ == esSimple)
        return 0;
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

QRect TRxInplaceEdit::ButtonRect() const
{
    const int32_t w = ButtonWidth();
    // An empty rect when there is no button, so every contains() test on it fails for esSimple.
    return w > 0 ? QRect(width() - w, 0, w, height()) : QRect();
}

int32_t TRxInplaceEdit::DotGap() const
{
    // The gap between ellipsis dots is half of what the button leaves beyond 12 pixels, kept
    // between 1 and 3. For example, a 16-pixel button gives (16-12)/2 = 2, and a 20-pixel one
    // gives 4, clamped to 3.
    return std::clamp((ButtonWidth() - 12) / 2, 1, 3);
}

// Sizes are clamped at 0, so a cell narrower than the button gives an empty line edit rather than
// a negative geometry.
void TRxInplaceEdit::Layout()
{
    // The text sits 2 pixels in from the left and the top, clear of the button.
    line_->setGeometry(2, 2, std::max(0, width() - 2 - ButtonWidth()), std::max(0, height() - 2));
}

void TRxInplaceEdit::resizeEvent(QResizeEvent*)
{
    Layout();
}

void TRxInplaceEdit::paintEvent(QPaintEvent*)
{
    // Only the button is drawn here; the line edit paints itself. While pressed_ is set, the bevel
    // is sunken and its contents move one pixel down and right.
    if (style_ == esSimple)
        return;
    QPainter painter(this);
    const QRect r = ButtonRect();
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = r;
    option.state |= pressed_ ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
    const int shift = pressed_ ? 1 : 0;
    if (style_ == esEllipsis) {
        // Three 2x2 dots, centred.
        const int gap = DotGap();
        // Three 2-pixel dots and two gaps: a gap of 2 spans 10 pixels, centred by halving what
        // remains of the button width.
        const int span = 3 * 2 + 2 * gap;
        const int x = r.left() + (r.width() - span) / 2 + shift;
        const int y = r.top() + r.height() / 2 - 1 + shift;
        for (int i = 0; i < 3; ++i)
            painter.fillRect(QRect(x + i * (2 + gap), y, 2, 2), Qt::black);
    } else {
        QStyleOption arrow;
        arrow.initFrom(this);
        // The arrow is inset 3 pixels and moves with the press shift.
        arrow.rect = r.adjusted(3 + shift, 3 + shift, -3 + shift, -3 + shift);
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
    }
}

void TRxInplaceEdit::mousePressEvent(QMouseEvent* event)
{
    // A left press on a pick-list button toggles the list at once. On the ellipsis button it only
    // marks the button pressed, and the click is reported on release.
    if (event->button() == Qt::LeftButton && ButtonRect().contains(event->position().toPoint())) {
        if (style_ == esPickList) {
            if (ListVisible())
                CloseUp(false);
            else
                DropDown();
            return;
        }
        pressed_ = true;
        update();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TRxInplaceEdit::mouseMoveEvent(QMouseEvent* event)
{
    const bool over = ButtonRect().contains(event->position().toPoint());
    // The cursor changes only when the pointer crosses the button edge, which overButton_ tracks.
    if (over != overButton_) {
        overButton_ = over;
        // The arrow over the button, the edit's own cursor elsewhere.
        if (over)
            setCursor(Qt::ArrowCursor);
        else
            unsetCursor();
    }
    QWidget::mouseMoveEvent(event);
}

void TRxInplaceEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // Ends a press begun on the ellipsis button. It counts as a click only if released over the
    // button, so dragging off cancels it.
    if (pressed_) {
        pressed_ = false;
        update();
        if (ButtonRect().contains(event->position().toPoint()))
            ButtonClick();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TRxInplaceEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click on the button is two clicks, not one more.
    if (ButtonRect().contains(event->position().toPoint()))
        return;
    QWidget::mouseDoubleClickEvent(event);
}

void TRxInplaceEdit::ButtonClick()
{
    // Reached by a mouse click on the ellipsis button or by Ctrl+Enter.
    if (grid_)
        grid_->EditButtonClick();
}

void TRxInplaceEdit::DropDown()
{
    // Does nothing unless this is a pick list with no list showing and a grid attached. The pop-up
    // is made once and reused, and its callback routes every close to CloseUp.
    if (style_ != esPickList || ListVisible() || !grid_)
        return;
    if (!list_)
        list_ = new TPopupListbox([this](bool accept) { CloseUp(accept); });
    std::vector<std::string> items;
    grid_->PickListItems(items);
    // grid_ is checked again after the call into the grid, before the list is filled.
    if (!grid_)
        return;
    list_->clear();
    list_->ResetSearch();
    const int itemHeight = std::max(PickListItemHeight, list_->fontMetrics().height());
    int widest = 0;
    for (const std::string& text : items) {
        auto* item = new QListWidgetItem(QString::fromStdString(text), list_);
        item->setSizeHint(QSize(0, itemHeight));
        // Width is the widest text plus 8 pixels, and never narrower than the editor.
        widest = std::max(widest, list_->fontMetrics().horizontalAdvance(item->text()) + 8);
    }
    const int count = static_cast<int>(items.size());
    // Between 1 and PickListRows rows show: 3 items give 3 rows, 20 give 8 with a scroll bar whose
    // width is added, and an empty list still shows one row.
    const int rows = std::clamp(count, 1, PickListRows);
    const bool scrolls = count > PickListRows;
    list_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    if (scrolls)
        widest += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int w = std::max(width(), widest);
    // Height is the rows plus 4 pixels; for example, 8 rows of 13 pixels give 108.
    const int h = rows * itemHeight + 4;
    // The item equal to the text is selected.
    const QList<QListWidgetItem*> same = list_->findItems(line_->text(), Qt::MatchExactly);
    // With no exact match there is no current item.
    list_->setCurrentItem(same.isEmpty() ? nullptr : same.front());
    // Opens below the editor, or above it when its bottom would pass the screen's available area;
    // only the bottom edge is checked.
    QPoint at = mapToGlobal(QPoint(0, height()));
    const QScreen* screen = this->screen();
    if (screen && at.y() + h > screen->availableGeometry().bottom())
        at = mapToGlobal(QPoint(0, -h));
    list_->setGeometry(at.x(), at.y(), w, h);
    list_->show();
}

void TRxInplaceEdit::CloseUp(bool accept)
{
    // With no list made yet this does nothing. Otherwise the list hides without its callback; on
    // accept the current item's text replaces the line edit's and the grid is told, while a reject
    // keeps the text.
    if (!list_)
        return;
    list_->Drop();
    if (accept && list_->currentItem())
        line_->setText(list_->currentItem()->text());
    if (accept && grid_)
        grid_->EditChanged();
}

bool TRxInplaceEdit::ListVisible() const
{
    return list_ && !list_->isHidden();
}

bool TRxInplaceEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the line edit are intercepted. EditKey returning true swallows the key;
    // false lets the line edit handle it.
    if (watched == line_ && event->type() == QEvent::KeyPress)
        return EditKey(static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

bool TRxInplaceEdit::EditKey(QKeyEvent* event)
{
    // With no grid, every key goes to the line edit unchanged.
    if (!grid_)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    // Navigation keys never reach the line edit; they go to the grid as EditorKey codes with the
    // shift state. Escape cancels the edit unless Ctrl is held, in which case the line edit gets
    // it.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (alt && style_ == esPickList) {
            DropDown();
            return true;
        }
        grid_->EditorKey(event->key() == Qt::Key_Up ? vkUp : vkDown, ShiftOf(mods));
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        grid_->EditorKey(event->key() == Qt::Key_PageUp ? vkPrior : vkNext, ShiftOf(mods));
        return true;
    case Qt::Key_Tab:
    // Shift+Tab arrives as Backtab; both become the tab code, and the shift state tells the
    // direction.
    case Qt::Key_Backtab: grid_->EditorKey(vkTab, ShiftOf(mods)); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ctrl && style_ == esEllipsis) {
            ButtonClick();
            return true;
        }
        grid_->EditorKey(vkReturn, ShiftOf(mods));
        return true;
    case Qt::Key_Escape:
        if (ctrl)
            return false;
        grid_->CancelEdit();
        return true;
    default: break;
    }
    const QString text = event->text();
    // A single printable character with no Ctrl or Alt goes to the grid first, which may reject it
    // or rewrite it through key.
    if (text.size() == 1 && text.at(0).isPrint() && !ctrl && !alt) {
        char32_t key = text.at(0).unicode();
        // A rejected character is swallowed, so the line edit never sees it.
        if (!grid_->AcceptEditKey(key))
            return true;
        // A rewritten character is inserted by hand, narrowed to 16 bits, and the original key is
        // swallowed. An unchanged one falls through to the line edit.
        if (key != static_cast<char32_t>(text.at(0).unicode())) {
            line_->insert(QString(QChar(static_cast<char16_t>(key))));
            return true;
        }
    }
    return false;
}

} // namespace e3
