/*
 * Keeps a copy of a model's row keys that is built from its signals alone, so a test can compare
 * it with the model after an update. Keys are read from the model on insertion; removals and moves
 * are worked out from the signal's row numbers.
 */
#pragma once
// The rows a view holds when it follows a keyed list model's signals (row
// keys, inserts, removals, moves), and what it was told changed: key → roles.

#include "pagekit/lists/keyed_list_model.h"

#include <QMap>
#include <QStringList>

struct KeyedListMirror {
    QStringList rows;
    QMap<QString, QList<int>> changed;

    // Starts empty and does not read existing rows, so attach it before the model is filled. The
    // connections hold this object's address, so it must stay where it is.
    explicit KeyedListMirror(QAbstractItemModel *model)
    {
        QObject::connect(model, &QAbstractItemModel::rowsInserted, [this, model](const QModelIndex &, int first, int last) {
            for (int r = first; r <= last; ++r)
                rows.insert(r, model->index(r, 0).data(KeyedListModel::Key).toString());
        });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex &, int first, int last) { rows.remove(first, last - first + 1); });
        QObject::connect(model, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                             const QStringList block = rows.mid(first, last - first + 1);
                             rows.remove(first, block.size());
                             // The target row is counted before the block is taken out, so a move
                             // downwards subtracts the block: in A,B,C,D, moving row 0 to 3
                             // inserts at 2 and gives B,C,A,D.
                             const int at = to > first ? to - int(block.size()) : to;
                             for (int k = 0; k < block.size(); ++k)
                                 rows.insert(at + k, block[k]);
                         });
        QObject::connect(model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                             for (int r = from.row(); r <= to.row(); ++r)
                                 changed[rows.value(r)] += roles;
                         });
    }
};
