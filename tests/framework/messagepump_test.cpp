/*
 * Tests DrainMessageQueue and ProcessOneMessage against Qt's event queue. A posted event is
 * delivered and reported. Work queued during a drain is delivered by that same drain. Neither call
 * blocks on a pending timer, and a timer that is always due does not trap the caller. Counter
 * counts only QEvent::User events.
 */
#include "framework/MessagePump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>

namespace fw {
namespace {

class Counter : public QObject {
public:
    int events = 0;

protected:
    bool event(QEvent* e) override
    {
        // Other events go to QObject::event, and that includes the queued call in the drain test,
        // which reaches counter as a meta-call event that only QObject::event runs.
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++events;
        return true;
    }
};

TEST(MessagePump, DeliversPendingEventsAndReportsThem)
{
    // This empties anything left by earlier tests, so the one ProcessOneMessage delivers this
    // event and the final one finds nothing.
    DrainMessageQueue();
    Counter counter;
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    EXPECT_TRUE(ProcessOneMessage());
    EXPECT_EQ(counter.events, 1);
    EXPECT_FALSE(ProcessOneMessage()) << "nothing left";
}

TEST(MessagePump, DrainDeliversEventsPostedWhileDraining)
{
    Counter counter;
    int chained = 0;
    // The zero timer fires during the drain and then queues a second call, so chained reaching 2
    // shows the drain picked up work added after it began.
    QTimer::singleShot(0, [&] {
        ++chained;
        QMetaObject::invokeMethod(
            &counter, [&] { ++chained; }, Qt::QueuedConnection);
    });
    for (int i = 0; i < 3; ++i)
        QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    DrainMessageQueue();
    EXPECT_EQ(counter.events, 3);
    EXPECT_EQ(chained, 2);
}

TEST(MessagePump, NeverWaits)
{
    bool fired = false;
    // A pump that waited for the pending timer would take a minute.
    QTimer::singleShot(60000, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    DrainMessageQueue();
    EXPECT_FALSE(ProcessOneMessage());
    // The limit is half the timer's minute, which leaves room for a slow machine and still catches
    // a pump that waited.
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_FALSE(fired);
}

TEST(MessagePump, AnAlwaysDueTimerDoesNotHoldTheCaller)
{
    QTimer busy;
    int ticks = 0;
    QObject::connect(&busy, &QTimer::timeout, [&] { ++ticks; });
    // A 0 ms timer is due again after every pass, so a drain that ran until nothing was due would
    // never return; ticks above 0 shows the timer still ran.
    busy.start(0);
    QElapsedTimer clock;
    clock.start();
    DrainMessageQueue();
    EXPECT_GT(ticks, 0);
    EXPECT_LT(clock.elapsed(), 5000);
    busy.stop();
    // Stopping and draining keeps the timer's leftover events from reaching later tests.
    DrainMessageQueue();
}

} // namespace
} // namespace fw
