#include "framework/Form.h"

#include "framework/ApplicationException.h"
#include "u3/ScopeExit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace fw {

const TEnumType BorderStyleType {"TFormBorderStyle",
                                 {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};
const TEnumType PositionType {"TPosition",
                              {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
                               "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"}};

const TEnumType FormStyleType {"TFormStyle", {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"}};
const TEnumType BorderIconType {"TBorderIcon", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"}};
const TEnumType WindowStateType {"TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"}};

namespace {

int modalDepth = 0;
// Counts window activations, so that forms know which was active last.
uint64_t activations = 0;

std::vector<TCustomForm*>& FormList()
{
    static std::vector<TCustomForm*> forms;
    return forms;
}

// The forms shown modally, the innermost last.
std::vector<TCustomForm*>& ModalForms()
{
    static std::vector<TCustomForm*> forms;
    return forms;
}

} // namespace

// Turns the window manager's close request into the form's own Close, so that
// OnCloseQuery and OnClose decide.
class TCustomForm::WindowBridge : public QObject {
public:
    explicit WindowBridge(TCustomForm* form) : form_(form) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            event->ignore();
            RunFromEventLoop([this] { form_->Close(); });
            return true;
        }
        return false;
    }

private:
    TCustomForm* form_;
};

// Tells the form when its window or client area was painted.
class TCustomForm::PaintWatch : public QObject {
public:
    explicit PaintWatch(TCustomForm* form) : form_(form) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            form_->PaintDone();
        return false;
    }

private:
    TCustomForm* form_;
};

// The form's window: Tab and Shift+Tab from any widget inside reach it, and
// the form picks the next control by its own tab order.
class TCustomForm::Window : public QWidget {
public:
    explicit Window(TCustomForm* form) : QWidget(nullptr, Qt::Window), form_(form) {}

    void Forget() { form_ = nullptr; }

protected:
    bool focusNextPrevChild(bool next) override
    {
        // A form docked into a control leaves Tab to the window it sits in.
        if (!isWindow() || !form_)
            return QWidget::focusNextPrevChild(next);
        return form_->SelectNext(next) || QWidget::focusNextPrevChild(next);
    }

    // The user or the window manager sized the window: the form takes the
    // size, and its aligned and anchored controls follow.
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        Follow(&TCustomForm::FollowWindowSize);
    }

    // The window manager placed the window (a form placed by default) or
    // the user moved it: Left and Top say where its frame is now.
    void moveEvent(QMoveEvent* event) override
    {
        QWidget::moveEvent(event);
        Follow(&TCustomForm::FollowWindowPlace);
    }

    // A click on a form that a modal form blocks makes the window manager give
    // it the focus, where no input is taken: the modal form takes the focus
    // back, so that what the user types next reaches it.
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::ActivationChange && form_ && isWindow() && isActiveWindow())
            form_->activatedAt_ = ++activations;
        if (event->type() != QEvent::ActivationChange || !form_ || !isWindow() || isEnabled() || !isActiveWindow())
            return;
        auto& modal = ModalForms();
        if (modal.empty() || modal.back() == form_)
            return;
        QTimer::singleShot(0, this, [top = Guard<TCustomForm>(modal.back())] {
            QWidget* w = top ? top->Widget() : nullptr;
            if (w && w->isVisible() && !ModalForms().empty() && ModalForms().back() == top.get()) {
                w->raise();
                w->activateWindow();
            }
        });
    }

private:
    // The form takes what the window got, from the event loop.
    void Follow(void (TCustomForm::*take)())
    {
        if (form_ && isWindow())
            RunFromEventLoop([form = Guard<TCustomForm>(form_), take] {
                if (form)
                    (form.get()->*take)();
            });
    }

    TCustomForm* form_;
};

const TClassInfo& TCustomForm::StaticClass()
{
    static const TClassInfo info {"TCustomForm", &TWinControl::StaticClass(), {}};
    return info;
}

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner)
{
    auto* window = new Window(this);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    SetWidget(window);
    bridge_ = new WindowBridge(this);
    window->installEventFilter(bridge_);
    paintWatch_ = new PaintWatch(this);
    window->installEventFilter(paintWatch_);
    FormList().push_back(this);
    SetBounds(0, 0, 320, 240);
}

TCustomForm::~TCustomForm()
{
    if (modalLoop_)
        modalLoop_->quit();
    if (auto* window = dynamic_cast<Window*>(Widget()))
        window->Forget();
    auto& forms = FormList();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    auto& modal = ModalForms();
    modal.erase(std::remove(modal.begin(), modal.end(), this), modal.end());
    if (Widget())
        Widget()->removeEventFilter(bridge_);
    if (clientContent_)
        clientContent_->removeEventFilter(paintWatch_);
    if (Widget())
        Widget()->removeEventFilter(paintWatch_);
    delete bridge_;
    delete paintWatch_;
}

void TCustomForm::PaintDone()
{
    if (paintPending_ || !OnPaint || !Widget())
        return;
    // Handlers run after the paint, never inside it.
    paintPending_ = true;
    QMetaObject::invokeMethod(
        Widget(),
        [form = Guard<TCustomForm>(this)] {
            if (!form)
                return;
            form->paintPending_ = false;
            if (form->OnPaint)
                RunFromEventLoop([&] { form->OnPaint(form.get()); });
        },
        Qt::QueuedConnection);
}

int TCustomForm::ModalDepth()
{
    return modalDepth;
}

namespace {
Guard<TCustomForm>& MainFormGuard()
{
    static Guard<TCustomForm> mainForm;
    return mainForm;
}
} // namespace

TCustomForm* TCustomForm::MainForm()
{
    return MainFormGuard().get();
}

void TCustomForm::SetMainForm(TCustomForm* form)
{
    MainFormGuard() = form;
}

TCustomForm* TCustomForm::WorkingForm()
{
    TCustomForm* last = nullptr;
    for (TCustomForm* f : FormList()) {
        const QWidget* w = f->Widget();
        if (!w || !w->isWindow() || !w->isVisible() || f->staysOverWorkingForm_)
            continue;
        if (w->isActiveWindow())
            return f;
        if (f->activatedAt_ > (last ? last->activatedAt_ : 0))
            last = f;
    }
    if (last)
        return last;
    TCustomForm* main = MainForm();
    return main && main->Widget() && main->Widget()->isVisible() ? main : nullptr;
}

void TCustomForm::StandOverWorkingForm()
{
    QWidget* w = Widget();
    TCustomForm* over = WorkingForm();
    if (!w || !w->isWindow() || !over || over == this || !over->Widget()->windowHandle())
        return;
    // X gives only dialogs and tool windows an owner that they stay above.
    if (w->windowType() == Qt::Window)
        w->setWindowFlags((w->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    w->winId();
    if (QWindow* handle = w->windowHandle())
        handle->setTransientParent(over->Widget()->windowHandle());
}

const std::vector<TCustomForm*>& TCustomForm::AllForms()
{
    return FormList();
}

void TCustomForm::SetText(const std::string& text)
{
    TWinControl::SetText(text);
    if (Widget())
        Widget()->setWindowTitle(QString::fromStdString(text));
}

int32_t TCustomForm::FrameWidth() const
{
    // The frame of the original's windows at 96 dots per inch, so that forms
    // laid out by outer size keep their client areas.
    switch (borderStyle_) {
    case bsNone: return 0;
    case bsSizeable:
    case bsSizeToolWin: return 8;
    default: return 6;
    }
}

int32_t TCustomForm::FrameHeight() const
{
    switch (borderStyle_) {
    case bsNone: return 0;
    case bsSizeable: return 27;
    case bsSizeToolWin: return 24;
    case bsToolWindow: return 22;
    default: return 25;
    }
}

int32_t TCustomForm::ClientWidth() const
{
    return std::max(0, GetWidth() - FrameWidth() - 2 * borderWidth_);
}

int32_t TCustomForm::ClientHeight() const
{
    return std::max(0, GetHeight() - FrameHeight() - MenuBarHeight() - 2 * borderWidth_);
}

void TCustomForm::SetClientWidth(int32_t v)
{
    SetWidth(v + FrameWidth() + 2 * borderWidth_);
}

void TCustomForm::SetClientHeight(int32_t v)
{
    SetHeight(v + FrameHeight() + MenuBarHeight() + 2 * borderWidth_);
}

void TCustomForm::SetBorderWidth(int32_t width)
{
    width = std::max(0, width);
    if (width == borderWidth_)
        return;
    const int32_t oldWidth = ClientWidth(), oldHeight = ClientHeight();
    if (width > 0)
        EnsureClientArea();
    borderWidth_ = width;
    ApplyGeometry();
    ClientAreaResized(oldWidth, oldHeight);
}

int32_t TCustomForm::MenuBarHeight() const
{
    if (!menuBar_)
        return 0;
    // An empty bar still takes its line, so that the client area does not move
    // when the first items come.
    return std::max(menuBar_->sizeHint().height(), menuBar_->fontMetrics().height() + 6);
}

QWidget* TCustomForm::ClientWidget() const
{
    return clientContent_ ? clientContent_.data() : Widget();
}

void TCustomForm::SetClientArea(QWidget* area, QWidget* content)
{
    QWidget* window = Widget();
    if (!window || !area)
        return;
    QWidget* to = content ? content : area;
    QWidget* from = ClientWidget();
    QWidget* old = clientArea_.data();
    area->setParent(window);
    // The children keep their places within the new client area.
    const auto children = from->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        if (child != menuBar_.data() && child != area && child != old && !child->isWindow()) {
            const QRect place = child->geometry();
            const bool shown = !child->isHidden();
            child->setParent(to);
            child->setGeometry(place);
            child->setVisible(shown);
        }
    if (clientContent_)
        clientContent_->removeEventFilter(paintWatch_);
    clientArea_ = area;
    clientContent_ = to;
    to->installEventFilter(paintWatch_);
    area->show();
    if (old && old != area)
        delete old;
    ApplyGeometry();
}

void TCustomForm::EnsureClientArea()
{
    if (!clientArea_)
        SetClientArea(new QWidget, nullptr);
}

void TCustomForm::SetMenuBar(QWidget* bar)
{
    QWidget* window = Widget();
    if (!window || bar == menuBar_.data())
        return;
    const int32_t oldWidth = ClientWidth(), oldHeight = ClientHeight();
    menuBar_ = bar;
    // The children move into a client area below the bar.
    if (bar)
        EnsureClientArea();
    ApplyGeometry();
    ClientAreaResized(oldWidth, oldHeight);
}

void TCustomForm::MenuBarResized()
{
    const int32_t bar = MenuBarHeight();
    if (!menuBar_ || !Widget() || bar == laidOutBarHeight_)
        return;
    const int32_t oldWidth = ClientWidth();
    const int32_t oldHeight = ClientHeight() + bar - laidOutBarHeight_;
    ApplyGeometry();
    ClientAreaResized(oldWidth, oldHeight);
}

void TCustomForm::ApplyWindowFlags()
{
    QWidget* w = Widget();
    // A form docked into a control is no window of its own.
    if (!w || Parent())
        return;
    // X gives only dialogs an owner that they stay above.
    Qt::WindowFlags flags = transientOwner_ ? Qt::Dialog : Qt::Window;
    const TBorderStyle style = borderStyle_;
    if (style == bsNone)
        flags |= Qt::FramelessWindowHint;
    else if (style == bsDialog || style == bsSingle || style == bsToolWindow)
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    if (style == bsToolWindow || style == bsSizeToolWin)
        flags |= Qt::Tool;
    if (style != bsNone && borderIcons_ != DefaultBorderIcons) {
        // Only the buttons asked for; the minimise and maximise buttons and
        // the help button come with the system menu, as on the original.
        const auto has = [&](TBorderIcon icon) { return (borderIcons_ & (1u << icon)) != 0; };
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (has(biSystemMenu)) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            const bool sizingButtons = style != bsDialog && style != bsToolWindow && style != bsSizeToolWin;
            if (sizingButtons && has(biMinimize))
                flags |= Qt::WindowMinimizeButtonHint;
            if (sizingButtons && has(biMaximize))
                flags |= Qt::WindowMaximizeButtonHint;
            if (has(biHelp) && (style == bsDialog || !(has(biMinimize) || has(biMaximize))))
                flags |= Qt::WindowContextHelpButtonHint;
        }
    }
    if (formStyle_ == fsStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    if (w->windowFlags() == flags)
        return;
    const bool shown = w->isVisible();
    w->setWindowFlags(flags);
    if (shown)
        w->show();
}

void TCustomForm::SetBorderStyle(TBorderStyle style)
{
    if (style == borderStyle_)
        return;
    const int32_t cw = ClientWidth(), ch = ClientHeight();
    borderStyle_ = style;
    ApplyWindowFlags();
    // The client area keeps its size, as the original does on a style change.
    SetBounds(GetLeft(), GetTop(), cw + FrameWidth() + 2 * borderWidth_, ch + FrameHeight() + 2 * borderWidth_);
}

void TCustomForm::SetBorderIcons(TBorderIcons icons)
{
    borderIcons_ = icons & ((1u << (biHelp + 1)) - 1);
    ApplyWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle style)
{
    formStyle_ = style;
    ApplyWindowFlags();
}

TWindowState TCustomForm::GetWindowState() const
{
    const QWidget* w = Widget();
    if (!w || !w->isWindow())
        return windowState_;
    const Qt::WindowStates state = w->windowState();
    if (state & Qt::WindowMinimized)
        return wsMinimized;
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return wsMaximized;
    return wsNormal;
}

void TCustomForm::SetWindowState(TWindowState state)
{
    windowState_ = state;
    QWidget* w = Widget();
    if (!w || !w->isWindow())
        return;
    const Qt::WindowState flag = state == wsMinimized ? Qt::WindowMinimized
        : state == wsMaximized                        ? Qt::WindowMaximized
                                                      : Qt::WindowNoState;
    // A hidden window takes the state when it shows.
    w->setWindowState((w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)) | flag);
}

namespace {

bool ShowingAndEnabled(const TControl* control)
{
    return control->IsShowing() && control->GetEnabled() && control->Widget() && control->Widget()->isEnabled();
}

bool TakesTab(const TWinControl* control)
{
    return control->IsTabStop() && ShowingAndEnabled(control) && control->FocusWidget();
}

// The controls below container in tab order, each followed by those inside it.
void CollectTabOrder(const TWinControl& container, std::vector<TWinControl*>& out)
{
    for (TWinControl* child : container.TabList()) {
        out.push_back(child);
        CollectTabOrder(*child, out);
    }
}

} // namespace

TWinControl* TCustomForm::FirstTabStop(const TWinControl& container)
{
    const TabWalk walk;
    for (TWinControl* child : container.TabList()) {
        if (!ShowingAndEnabled(child))
            continue;
        if (TakesTab(child))
            return child;
        if (TWinControl* inner = FirstTabStop(*child))
            return inner;
    }
    return nullptr;
}

TWinControl* TCustomForm::FindNextControl(const TWinControl* from, bool forward) const
{
    const TabWalk walk;
    std::vector<TWinControl*> order;
    CollectTabOrder(*this, order);
    if (order.empty())
        return nullptr;
    const auto at = std::find(order.begin(), order.end(), from);
    const size_t count = order.size();
    // Without a place to start from, forward starts before the first and
    // backward after the last.
    size_t i = at != order.end() ? static_cast<size_t>(at - order.begin()) : forward ? count - 1 : 0;
    for (size_t step = 0; step < count; ++step) {
        i = forward ? (i + 1) % count : (i + count - 1) % count;
        if (order[i] != from && TakesTab(order[i]))
            return order[i];
    }
    return nullptr;
}

bool TCustomForm::SelectNext(bool forward)
{
    TWinControl* next = FindNextControl(GetActiveControl(), forward);
    QWidget* target = next ? next->FocusWidget() : nullptr;
    if (!target)
        return false;
    target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

TWinControl* TCustomForm::GetActiveControl() const
{
    TWinControl* holder = ControlHolding(QApplication::focusWidget());
    return holder ? holder : activeControl_.get();
}

TWinControl* TCustomForm::ControlHolding(const QWidget* focus) const
{
    if (!focus || !Widget() || !Widget()->isAncestorOf(focus))
        return nullptr;
    // The innermost control whose widget holds the focus widget.
    TWinControl* best = nullptr;
    std::vector<const TWinControl*> pending {this};
    while (!pending.empty()) {
        const TWinControl* c = pending.back();
        pending.pop_back();
        for (TControl* child : c->ChildControls())
            if (auto* w = dynamic_cast<TWinControl*>(child)) {
                if (w->Widget() && (w->Widget() == focus || w->Widget()->isAncestorOf(focus)))
                    best = w;
                pending.push_back(w);
            }
    }
    return best;
}

void TCustomForm::SetActiveControl(TWinControl* control)
{
    activeControl_ = control;
    if (control && control->Widget() && Widget() && Widget()->isVisible() && control->IsShowing())
        control->Widget()->setFocus(Qt::OtherFocusReason);
}

bool TCustomForm::ContextHelp(TControl* control)
{
    int32_t context = 0;
    for (TControl* c = control; c && context == 0; c = c->Parent())
        context = c->GetHelpContext();
    if (context == 0)
        context = GetHelpContext();
    if (context == 0)
        return false;
    if (OnHelp) {
        bool callHelp = true;
        OnHelp(HelpContextCommand, context, callHelp);
    }
    return true;
}

void TCustomForm::ApplyGeometry()
{
    QWidget* w = Widget();
    if (!w)
        return;
    const int32_t bar = MenuBarHeight();
    laidOutBarHeight_ = bar;
    const int32_t innerWidth = ClientWidth() + 2 * borderWidth_;
    const int32_t innerHeight = ClientHeight() + bar + 2 * borderWidth_;
    const bool window = w->isWindow();
    if (!window) {
        w->setGeometry(GetLeft(), GetTop(), innerWidth, innerHeight);
    } else if (!followingWindow_) {
        // Left and Top place the frame, as the window manager draws it: a
        // window placed by its client area would have its title bar above
        // the screen at 0, 0.
        const bool wasApplying = std::exchange(applyingGeometry_, true);
        w->resize(innerWidth, innerHeight);
        w->move(GetLeft(), GetTop());
        applyingGeometry_ = wasApplying;
    }
    if (clientArea_)
        clientArea_->setGeometry(borderWidth_, bar + borderWidth_, ClientWidth(), ClientHeight());
    const bool wasApplying = std::exchange(applyingGeometry_, true);
    if (borderStyle_ != bsSizeable && borderStyle_ != bsSizeToolWin) {
        w->setFixedSize(innerWidth, innerHeight);
    } else if (window) {
        // The user sizes the window within its constraints (outer sizes).
        const TSizeConstraints& c = *GetConstraints();
        const int32_t frameWidth = FrameWidth(), frameHeight = FrameHeight();
        const auto least = [](int32_t limit, int32_t frame) { return limit > 0 ? std::max(0, limit - frame) : 0; };
        const auto most = [](int32_t limit, int32_t frame) {
            return limit > 0 ? std::max(1, limit - frame) : QWIDGETSIZE_MAX;
        };
        w->setMinimumSize(least(c.GetMinWidth(), frameWidth), least(c.GetMinHeight(), frameHeight));
        w->setMaximumSize(most(c.GetMaxWidth(), frameWidth), most(c.GetMaxHeight(), frameHeight));
    } else {
        w->setMinimumSize(0, 0), w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    applyingGeometry_ = wasApplying;
}

void TCustomForm::FollowWindowSize()
{
    QWidget* w = Widget();
    if (!w || !w->isWindow() || applyingGeometry_ || followingWindow_ || !w->isVisible())
        return;
    const int32_t width = w->width() + FrameWidth();
    const int32_t height = w->height() + FrameHeight();
    if (width == GetWidth() && height == GetHeight())
        return;
    followingWindow_ = true;
    const u3::ScopeExit following {[this] { followingWindow_ = false; }};
    SetBounds(GetLeft(), GetTop(), width, height);
}

void TCustomForm::FollowWindowPlace()
{
    QWidget* w = Widget();
    if (!w || !w->isWindow() || applyingGeometry_ || followingWindow_ || !w->isVisible())
        return;
    const QPoint frame = w->pos();
    if (frame == QPoint(GetLeft(), GetTop()))
        return;
    const bool wasFollowing = std::exchange(followingWindow_, true);
    const u3::ScopeExit restore {[&] { followingWindow_ = wasFollowing; }};
    SetBounds(frame.x(), frame.y(), GetWidth(), GetHeight());
}

QRect TCustomForm::CentreArea() const
{
    const auto shownForm = [this](const TComponent* c) -> const TCustomForm* {
        const auto* form = dynamic_cast<const TCustomForm*>(c);
        return form && form != this && form->Widget() && form->Widget()->isVisible() ? form : nullptr;
    };
    const TCustomForm* over = nullptr;
    if (position_ == poOwnerFormCenter)
        over = shownForm(Owner());
    if (!over && (position_ == poOwnerFormCenter || position_ == poMainFormCenter))
        over = shownForm(MainForm());
    if (over)
        return QRect(over->GetLeft(), over->GetTop(), over->GetWidth(), over->GetHeight());
    QScreen* screen = PlacementScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QScreen* TCustomForm::PlacementScreen() const
{
    return QGuiApplication::primaryScreen();
}

void TCustomForm::ApplyVisible()
{
    QWidget* w = Widget();
    if (!w)
        return;
    if (GetVisible()) {
        if (position_ == poScreenCenter || position_ == poDesktopCenter || position_ == poMainFormCenter ||
            position_ == poOwnerFormCenter) {
            const QRect area = CentreArea();
            if (!area.isNull()) {
                // Centred on a form, the frame still starts on the screen.
                int32_t left = area.x() + (area.width() - GetWidth()) / 2;
                int32_t top = area.y() + (area.height() - GetHeight()) / 2;
                if (QScreen* screen = PlacementScreen()) {
                    left = std::max(left, screen->availableGeometry().left());
                    top = std::max(top, screen->availableGeometry().top());
                }
                SetBounds(left, top, GetWidth(), GetHeight());
            }
        } else if ((position_ == poDefault || position_ == poDefaultPosOnly) && w->isWindow() &&
                   !w->testAttribute(Qt::WA_WState_Created)) {
            // The window manager places the window.
            w->setAttribute(Qt::WA_Moved, false);
        }
        if (staysOverWorkingForm_ && !w->isVisible() && !IsModal())
            StandOverWorkingForm();
        w->show();
        // A form that shows takes the keyboard: its ActiveControl has the
        // focus, or else the first control in tab order that can take it.
        if (w->isWindow())
            w->activateWindow();
        TWinControl* active = activeControl_.get();
        if (!active || !active->Widget() || !active->IsShowing())
            active = FirstTabStop(*this);
        QWidget* focus = active ? active->FocusWidget() : nullptr;
        if (!focus && active)
            focus = active->Widget();
        if (focus && !focus->hasFocus())
            focus->setFocus(Qt::OtherFocusReason);
        if (OnShow)
            OnShow(this);
    } else {
        // Shown again, the form gives the keyboard back to the control that
        // had it, the one the window remembers even while it is inactive.
        if (TWinControl* had = ControlHolding(w->focusWidget()))
            activeControl_ = had;
        w->hide();
        if (OnHide)
            OnHide(this);
    }
}

void TCustomForm::SetVisible(bool visible)
{
    if (Parent()) {
        TWinControl::SetVisible(visible);
        return;
    }
    if (visible == GetVisible() && Widget() && Widget()->isVisible() == visible)
        return;
    TControl::SetVisible(visible);
    ApplyVisible();
}

void TCustomForm::Show()
{
    SetVisible(true);
    if (Widget())
        Widget()->raise();
}

void TCustomForm::Hide()
{
    SetVisible(false);
}

void TCustomForm::Detach()
{
    if (modalLoop_) {
        modalResult_ = mrCancel;
        modalLoop_->quit();
    }
    TWinControl::Detach();
}

void TCustomForm::SetModalResult(TModalResult result)
{
    modalResult_ = result;
    if (result != mrNone && modalLoop_)
        modalLoop_->quit();
}

TModalResult TCustomForm::ShowModal()
{
    if (modalLoop_ || (Widget() && Widget()->isVisible() && GetVisible()))
        throw u3::Exception("Cannot make a visible window modal");
    HandlerScope scope;
    Guard<TCustomForm> self(this);
    // Only the windows that exist now are blocked; forms opened later (a
    // progress form, say) stay usable.
    std::vector<Guard<TCustomForm>> blocked;
    // Disabling a window takes the focus from its control; each blocked form
    // gives it back to that control when it is usable again.
    std::vector<QPointer<QWidget>> blockedFocus;
    for (TCustomForm* f : FormList())
        if (f != this && f->Widget() && f->Widget()->isVisible() && f->Widget()->isEnabled()) {
            blockedFocus.emplace_back(f->Widget()->focusWidget());
            f->Widget()->setEnabled(false);
            blocked.emplace_back(f);
        }
    // The form is transient for the window it blocks, the one the user works
    // in (else the main form), so that the window manager never brings that
    // window over it.
    TCustomForm* blocks = nullptr;
    TCustomForm* working = WorkingForm();
    for (auto& f : blocked)
        if (f.get() == working || (!blocks && f.get() == MainForm()))
            blocks = f.get();
    if (!blocks && !blocked.empty())
        blocks = blocked.back().get();
    // A dialog of Qt's own that runs (a file dialog) takes the input from
    // every window but those modal to Qt too: the form is one of them while
    // it stands over such a dialog, or the user could not answer it.
    QPointer<QWidget> qtModal;
    if (QWidget* w = Widget();
        w && w->isWindow() && w->windowModality() == Qt::NonModal && QApplication::activeModalWidget()) {
        w->setWindowModality(Qt::ApplicationModal);
        qtModal = w;
    }
    QPointer<QWindow> handle;
    if (QWidget* w = Widget(); w && w->isWindow() && blocks && blocks->Widget()->windowHandle()) {
        transientOwner_ = true;
        ApplyWindowFlags();
        w->winId();
        handle = w->windowHandle();
        if (handle)
            handle->setTransientParent(blocks->Widget()->windowHandle());
    }
    modalResult_ = mrNone;
    QEventLoop loop;
    modalLoop_ = &loop;
    ++modalDepth;
    ModalForms().push_back(this);
    const u3::ScopeExit depth {[this] {
        --modalDepth;
        auto& modal = ModalForms();
        modal.erase(std::remove(modal.begin(), modal.end(), this), modal.end());
    }};
    TModalResult result = mrCancel;
    auto unblock = [&] {
        if (qtModal && !qtModal->isVisible())
            qtModal->setWindowModality(Qt::NonModal);
        if (handle)
            handle->setTransientParent(nullptr);
        if (self && transientOwner_) {
            transientOwner_ = false;
            ApplyWindowFlags();
        }
        for (size_t i = 0; i < blocked.size(); ++i) {
            auto& g = blocked[i];
            if (!g || !g->Widget())
                continue;
            g->Widget()->setEnabled(g->GetEnabled());
            QWidget* focus = blockedFocus[i];
            if (focus && focus->window() == g->Widget() && focus->isEnabled() && focus->isVisible())
                focus->setFocus(Qt::OtherFocusReason);
        }
    };
    {
        u3::ScopeFail failed {[&] {
            if (self)
                modalLoop_ = nullptr;
            unblock();
        }};
        Show();
        // A result set by a button still has to pass the close query; an
        // OnClose that answers caNone keeps the form open.
        while (self) {
            if (modalResult_ == mrNone)
                loop.exec();
            if (!self || modalResult_ == mrNone)
                continue;
            TCloseAction action = caNone;
            if (closeAsked_) {
                closeAsked_ = false;
                action = askedAction_;
            } else if (CloseQuery() && self) {
                action = caHide;
                DoClose(action);
            }
            if (!self)
                break;
            if (action == caNone) {
                modalResult_ = mrNone;
                continue;
            }
            if (action == caFree)
                Release();
            break;
        }
    }
    if (self) {
        modalLoop_ = nullptr;
        result = modalResult_;
        Hide();
    } else {
        // Freed while it ran: deletion waits until no handler runs, so the
        // object may still be read here.
        modalLoop_ = nullptr;
        result = modalResult_ == mrNone ? mrCancel : modalResult_;
    }
    unblock();
    return result;
}

bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::DoClose(TCloseAction& action)
{
    if (OnClose)
        OnClose(this, action);
}

void TCustomForm::Close()
{
    Guard<TCustomForm> self(this);
    if (!CloseQuery() || !self)
        return;
    TCloseAction action = caHide;
    DoClose(action);
    if (!self || action == caNone)
        return;
    if (modalLoop_) {
        // The close was asked already; the modal loop does not ask again.
        closeAsked_ = true;
        askedAction_ = action;
        SetModalResult(mrCancel);
        return;
    }
    if (action == caFree)
        Release();
    else if (action == caMinimize && Widget())
        Widget()->showMinimized();
    else
        Hide();
}

} // namespace fw
