#include "foundation/memory_release.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

namespace {
std::atomic_bool releaseArmed{false};
} // namespace

void releaseFreedMemorySoon()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || releaseArmed.exchange(true))
        return;
    QMetaObject::invokeMethod(
        app,
        [app]() {
            QTimer::singleShot(kFreedMemoryQuietMs, app, []() {
                releaseArmed = false;
                releaseFreedMemory();
            });
        },
        Qt::QueuedConnection);
}

void limitAllocationArenas(int arenas)
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, arenas);
#else
    (void)arenas;
#endif
}
