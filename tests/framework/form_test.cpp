/*
 * Tests of TCustomForm's modal loop, its close protocol, window blocking, freeing while modal,
 * frame size and how freeing controls repaints. ShowModal blocks in its own loop, so each test
 * schedules its actions beforehand with Later. The timers fire inside that loop and end it through
 * the modal result or a close. The last two tests fill forms with many boxes whose widgets count
 * repaint requests made while they are destroyed.
 */
#include "framework/Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPaintEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace fw;

namespace {

// Runs fn from the event loop once the modal loop is running.
void Later(int ms, std::function<void()> fn)
{
    // qApp is used as the context object, so the callback runs once on the application's thread
    // within whatever loop is running.
    QTimer::singleShot(ms, qApp, std::move(fn));
}

} // namespace

// A non-zero modal result ends ShowModal, which returns it, and the form is then hidden and no
// longer modal.
TEST(Form, ModalResultEndsTheLoopAndTheFormHides)
{
    TCustomForm form(nullptr);
    Later(10, [&] { form.SetModalResult(mrOk); });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_FALSE(form.GetVisible());
    EXPECT_FALSE(form.IsModal());
}

// First mrOk: query 1 refuses and schedules another try. Second mrOk: query 2 allows, but close 1
// answers caNone and schedules again. Then mrYes: query 3 allows and close 2 answers caHide, so
// ShowModal returns mrYes.
TEST(Form, CloseQueryAndCloseActionCanKeepAModalFormOpen)
{
    TCustomForm form(nullptr);
    int queries = 0, closes = 0;
    std::vector<TModalResult> attempts {mrOk, mrOk, mrYes};
    size_t next = 0;
    // Each refusal schedules the next attempt, so that they come one by one.
    auto attempt = [&] {
        Later(5, [&] {
            EXPECT_TRUE(form.IsModal());
            form.SetModalResult(attempts.at(next++));
        });
    };
    form.OnCloseQuery = [&](TObject*, bool& canClose) {
        canClose = ++queries > 1;
        if (!canClose)
            attempt();
    };
    form.OnClose = [&](TObject*, TCloseAction& action) {
        action = ++closes > 1 ? caHide : caNone;
        if (action == caNone)
            attempt();
    };
    attempt();
    EXPECT_EQ(form.ShowModal(), mrYes);
    EXPECT_EQ(queries, 3);
    EXPECT_EQ(closes, 2);
}

// A window close event runs OnClose once and ends the modal loop with mrCancel.
TEST(Form, WindowCloseAsksOnceAndCancels)
{
    TCustomForm form(nullptr);
    int closes = 0;
    form.OnClose = [&](TObject*, TCloseAction&) { ++closes; };
    Later(10, [&] {
        QCloseEvent event;
        QApplication::sendEvent(form.Widget(), &event);
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(closes, 1);
}

// Windows that exist when ShowModal starts are disabled while it runs and enabled again
// afterwards. A form shown during the modal loop stays enabled. GetEnabled stays true throughout,
// because it is the form's own state.
TEST(Form, ModalBlocksOnlyTheWindowsThatExistWhenItOpens)
{
    TCustomForm main(nullptr);
    main.Show();
    TCustomForm dialog(nullptr);
    TCustomForm* progress = nullptr;
    Later(10, [&] {
        EXPECT_FALSE(main.Widget()->isEnabled());
        progress = new TCustomForm(nullptr);
        progress->Show();
    });
    Later(30, [&] {
        EXPECT_TRUE(progress->Widget()->isEnabled());
        dialog.SetModalResult(mrOk);
    });
    dialog.ShowModal();
    EXPECT_TRUE(main.Widget()->isEnabled());
    EXPECT_TRUE(main.GetEnabled());
    delete progress;
}

// Releasing the form during its modal loop ends the loop with mrCancel, and the guard sees the
// form go.
TEST(Form, FreedWhileModalEndsTheLoopWithCancel)
{
    auto* form = new TCustomForm(nullptr);
    Guard<TCustomForm> guard(form);
    Later(10, [&] { form->Release(); });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_FALSE(guard);
    TComponent::DeleteReleased();
}

// The frame adds 8 to the width and 27 to the height. Changing the border style to bsDialog keeps
// the client size.
TEST(Form, OuterSizeIncludesTheFrame)
{
    TCustomForm form(nullptr);
    form.SetClientWidth(200);
    form.SetClientHeight(100);
    EXPECT_EQ(form.GetWidth(), 208);
    EXPECT_EQ(form.GetHeight(), 127);
    form.SetBorderStyle(bsDialog);
    EXPECT_EQ(form.ClientWidth(), 200);
    EXPECT_EQ(form.ClientHeight(), 100);
    form.SetCaption("Orders");
    EXPECT_EQ(form.Widget()->windowTitle(), "Orders");
}

namespace {

// A control whose window notes, as it goes, whether it still asks for its
// place on screen to be repainted. Every such request while a window closes
// grows the region the window has to repaint, so a form of n controls would
// take time in n squared to close.
class TNotingBox : public TWinControl {
public:
    class Window : public QWidget {
    public:
        explicit Window(int& requests) : requests_(requests) {}
        // Counts a request whenever the widget is still visible with updates enabled while it is
        // destroyed.
        ~Window() override
        {
            if (isVisible() && updatesEnabled())
                ++requests_;
        }

    private:
        int& requests_;
    };

    TNotingBox(TComponent* owner, int& requests) : TWinControl(owner) { SetWidget(new Window(requests)); }
};

// Paint regions a widget receives.
class PaintLog : public QObject {
public:
    QRegion painted;

protected:
    // Returns false so each paint event still reaches the widget after its region is added.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

void Fill(TWinControl* parent, int count, int& requests)
{
    for (int i = 0; i < count; ++i) {
        auto* box = new TNotingBox(parent, requests);
        box->SetParent(parent);
        // Ten boxes per row, 30 px apart across and 12 px down: box 23 sits at 4 + 3 * 30 = 94, 4
        // + 2 * 12 = 28.
        box->SetBounds(4 + (i % 10) * 30, 4 + (i / 10) * 12, 28, 10);
    }
}

} // namespace

// Deleting a shown form with 200 boxes must leave none of them visible with updates on as it is
// destroyed.
TEST(Form, AShownFormClosingFreesItsControlsWithoutRepaintRequests)
{
    int requests = 0;
    auto* form = new TCustomForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    Fill(form, 200, requests);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget(), 30000));
    delete form;
    EXPECT_EQ(requests, 0);
}

TEST(Form, AFreedPanelLeavesItsPlaceRepaintedOnce)
{
    int requests = 0;
    TCustomForm form(nullptr);
    form.SetBounds(0, 0, 400, 300);
    auto* panel = new TNotingBox(&form, requests);
    panel->SetParent(&form);
    panel->SetBounds(10, 10, 320, 250);
    Fill(panel, 200, requests);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget(), 30000));
    // Pending paints are handled first, so the log installed next records only what follows the
    // panel's deletion.
    QCoreApplication::processEvents();
    PaintLog log;
    form.ClientWidget()->installEventFilter(&log);
    const QRect place = panel->Widget()->geometry();
    delete panel;
    EXPECT_EQ(requests, 0);
    // The form paints the place where the panel was.
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.painted.contains(place); }, 30000));
    form.ClientWidget()->removeEventFilter(&log);
}
