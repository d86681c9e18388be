#pragma once
// A bounded list that keeps only its newest items. Each append gives a new
// object over the same storage with the next revision, so a state cell that
// holds it notices the change while the items are never copied. Two lists are
// equal when they share the very same storage and have the same revision.

#include "foundation/utils.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

template <typename T>
class FixedList {
    struct Storage {
        std::deque<T> items;
        // The read-only copy of items, shared by every list over this storage;
        // dropped on each change, so a reader never sees a stale copy.
        mutable std::shared_ptr<const QList<T>> view;
    };

public:
    explicit FixedList(qsizetype capacity = 0) : m_capacity(capacity), m_storage(std::make_shared<Storage>()) {}

    // Takes the items as its storage (move it in to avoid a copy) and keeps
    // only the newest capacity of them.
    FixedList(qsizetype capacity, QList<T> list) : FixedList(capacity)
    {
        for (auto &item : list)
            m_storage->items.push_back(std::move(item));
        ListExt::truncate(m_storage->items, m_capacity);
    }

    qsizetype capacity() const { return m_capacity; }
    qsizetype revision() const { return m_revision; }
    qsizetype size() const { return qsizetype(m_storage->items.size()); }
    bool isEmpty() const { return m_storage->items.empty(); }

    // Appends in place; the oldest item goes when full.
    void add(T item)
    {
        m_storage->items.push_back(std::move(item));
        ListExt::truncate(m_storage->items, m_capacity);
        m_storage->view.reset();
    }

    // Appends, then returns a new list over the same storage with the next
    // revision. This object sees the new item too but no longer equals the result.
    [[nodiscard]] FixedList append(T item)
    {
        add(std::move(item));
        FixedList next = *this;
        ++next.m_revision;
        return next;
    }

    // Empties the storage in place; the revision stays.
    void clear()
    {
        m_storage->items.clear();
        m_storage->view.reset();
    }

    // A new list with the same capacity over a copy of the items, revision 0.
    [[nodiscard]] FixedList copyWith() const
    {
        FixedList copy(m_capacity);
        copy.m_storage->items = m_storage->items;
        return copy;
    }

    // The items, oldest first, as a read-only copy built on first use and
    // reused until the next change.
    QList<T> list() const
    {
        if (!m_storage->view)
            m_storage->view = std::make_shared<const QList<T>>(m_storage->items.begin(), m_storage->items.end());
        return *m_storage->view;
    }

    // The item at index, oldest first; std::out_of_range outside the items.
    const T &at(qsizetype index) const
    {
        if (index < 0 || index >= size())
            throw std::out_of_range("FixedList index " + std::to_string(index) + " out of range 0.." +
                                    std::to_string(size()));
        return m_storage->items[size_t(index)];
    }
    const T &operator[](qsizetype index) const { return at(index); }

    bool operator==(const FixedList &other) const
    {
        return m_storage == other.m_storage && m_revision == other.m_revision;
    }

    friend size_t qHash(const FixedList &list, size_t seed = 0)
    {
        return qHashMulti(seed, list.m_storage.get(), list.m_revision);
    }

private:
    qsizetype m_capacity;
    std::shared_ptr<Storage> m_storage;
    qsizetype m_revision = 0;
};

// Most lines the log view keeps while it shows lines the bounded list dropped.
inline constexpr qsizetype kRetainedHeadLimit = 10000;

// Keeps showing lines that the bounded list has already dropped: the items of
// previous before the one that is the first item of current, then current.
// "Is the same item" is identity, not equality: pointer equality for shared
// pointers (the default), or a caller's test such as a sequence number.
// The result keeps its oldest kRetainedHeadLimit items.
template <typename T, typename Same = std::equal_to<>>
QList<T> retainTrimmedHead(const QList<T> &previous, const QList<T> &current, Same same = {})
{
    if (previous.isEmpty() || current.isEmpty())
        return current;
    const auto found = std::find_if(previous.begin(), previous.end(),
                                    [&](const T &item) { return same(item, current.first()); });
    if (found == previous.begin())
        return current;
    QList<T> result(previous.begin(), found);
    result.append(current);
    if (result.size() > kRetainedHeadLimit)
        result.resize(kRetainedHeadLimit);
    return result;
}
