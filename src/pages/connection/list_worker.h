#pragma once
// The thread the connection list is worked out on and its old lists are let
// go on. One thread, at idle priority: a plan takes several milliseconds of a
// core each poll, and a GUI thread woken on the core the plan runs on
// (where the scheduler often puts a job it was woken for) takes that core
// back at once instead of waiting for the plan's time slice to end. The
// plan has a second until the next poll; the frame does not.

#include <QThreadPool>

#include <utility>

QThreadPool &connectionListWorker();

// Lets values go on the worker: dropping thousands of connections costs the
// GUI thread a frame's worth of time for nothing it shows.
template <typename... T>
void releaseOnListWorker(T... values)
{
    connectionListWorker().start([... values = std::move(values)]() mutable { ((values = T()), ...); });
}
