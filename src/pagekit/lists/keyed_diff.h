#pragma once
// The keyed list's diff: given the rows on screen (current ones and ones still
// leaving) and the keys of a new item list, the new row order. A row whose key
// is gone stays just above the row that followed it before (and moves with
// it); gone rows at the end stay at the end; a leaving row whose key comes back
// grows back. Linear in the old and new rows.
//
// keyedSteps then gives the few model changes that turn the rows on screen
// into that order: the longest run of rows that keep their relative order
// stays put, the others move (as blocks where they travel together), and new
// rows are inserted in runs.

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
// A row is moved in memory as its bytes: removing or inserting rows in a long
// list is one memmove, not a move of every row after them.
Q_DECLARE_TYPEINFO(KeyedEntry, Q_RELOCATABLE_TYPE);

struct KeyedDiffResult {
    QList<KeyedEntry> entries;
    // For each entry, its index among the current rows; -1 for a new row.
    QList<int> sources;
    QStringList exits;  // rows that start leaving now, in order
    QStringList enters; // rows that start growing (new or returning), in order
    bool operator==(const KeyedDiffResult &) const = default;
};

KeyedDiffResult keyedDiff(const QList<KeyedEntry> &current, const QStringList &newKeys);

// One model change. A move takes rows [first, first + count) and puts them
// before row `to`, both counted in the order before the move (the convention
// of QAbstractItemModel::beginMoveRows); an insert puts `count` new rows at
// `first`.
struct KeyedStep {
    enum Kind { Move, Insert };
    Kind kind = Move;
    int first = 0;
    int count = 0;
    int to = 0;
    bool operator==(const KeyedStep &) const = default;
};

// The steps, applied in order, that turn `currentCount` rows into the order
// of `sources` (as keyedDiff gives them: every current row once, -1 for a new
// one): moves first, then inserts. O(n log n) plus the distance moved.
QList<KeyedStep> keyedSteps(const QList<int> &sources, int currentCount);
