#pragma once
// The keyed list's diff: given the rows on screen (current ones and ones still
// leaving) and the keys of a new item list, the new row order. A row whose key
// is gone stays just above the row that followed it before (and moves with
// it); gone rows at the end stay at the end; a leaving row whose key comes back
// grows back. Linear in the old and new rows.

#include <QList>
#include <QString>
#include <QStringList>

struct KeyedEntry {
    QString key;
    bool removing = false;
    // Animating: growing in, shrinking out or growing back. A row at rest has
    // no animation.
    bool animating = false;
    bool operator==(const KeyedEntry &) const = default;
};

struct KeyedDiffResult {
    QList<KeyedEntry> entries;
    QStringList exits;  // rows that start leaving now, in order
    QStringList enters; // rows that start growing (new or returning), in order
    bool operator==(const KeyedDiffResult &) const = default;
};

KeyedDiffResult keyedDiff(const QList<KeyedEntry> &current, const QStringList &newKeys);
