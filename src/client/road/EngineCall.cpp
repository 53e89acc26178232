/*
 * Counts engine calls under way and keeps functions to run once none is. The scope that ends the
 * outermost call posts them, queued, to the application object.
 */
#include "client/road/EngineCall.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <vector>

namespace client {

namespace {

int engineCalls = 0;

std::vector<std::function<void()>>& WaitingForReturn()
{
    static std::vector<std::function<void()>> list;
    return list;
}

} // namespace

EngineCallScope::EngineCallScope()
{
    ++engineCalls;
}

EngineCallScope::~EngineCallScope()
{
    // Only the scope that brings the count to zero flushes. The list is swapped out first so a
    // posted function can register new ones; without an application object they are dropped.
    if (--engineCalls > 0 || WaitingForReturn().empty())
        return;
    std::vector<std::function<void()>> due;
    due.swap(WaitingForReturn());
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    for (auto& fn : due)
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

bool EngineCallScope::Waiting()
{
    return engineCalls > 0;
}

void EngineCallScope::WhenReturned(std::function<void()> fn)
{
    WaitingForReturn().push_back(std::move(fn));
}

} // namespace client
