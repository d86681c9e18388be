/*
 * Makes one single-thread pool on first use, never deletes it, and returns that same pool to every
 * caller.
 */
#include "pages/connection/list_worker.h"

#include <QThreadPool>

QThreadPool &connectionListWorker()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setThreadPriority(QThread::IdlePriority);
        p->setExpiryTimeout(5000);
        return p;
    }();
    return *pool;
}
