#pragma once
// Walking what a Qt Quick window shows, for tests that look for items.

#include <QObject>
#include <QQuickItem>
#include <QSet>

#include <functional>

namespace testutil {

// Every plain child and child item below root (root first, depth first); an
// item's visual children need not be its QObject children, each is seen once.
inline void eachQuickObject(QObject *root, const std::function<void(QObject *)> &fn)
{
    if (!root)
        return;
    fn(root);
    QSet<QObject *> seen;
    for (QObject *child : root->children()) {
        seen.insert(child);
        eachQuickObject(child, fn);
    }
    if (auto *item = qobject_cast<QQuickItem *>(root))
        for (QQuickItem *child : item->childItems())
            if (!seen.contains(child))
                eachQuickObject(child, fn);
}

} // namespace testutil
