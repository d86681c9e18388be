#pragma once
// Observable state cells: the one place where the application's state lives
// while it runs.
//
//   Cell<T>        holds a value; set() stores a new value and notifies the
//                  watchers only when it differs from the old one (operator!=).
//                  Collections that must notify on every replacement are held
//                  as Shared<C> (a shared pointer to a const collection) and so
//                  compare by identity.
//   Derived<T>     a cell computed from input cells; recomputed whenever an
//                  input notifies, and notifying only when the result differs.
//   Family<K, C>   one cell per key, created on first use. Handles are shared
//                  pointers: when the last handle (or watcher) goes the cell is
//                  destroyed and the next use starts again from its first value.
//                  A keep-alive family holds its cells until disposed.
//   Subscription   the registration of one watcher; destroying it unwatches.
//
// Everything runs on the event loop's thread; nothing is locked. A watcher may
// set cells, watch or unwatch from inside a notification.

#include "enums/enums.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace cells {

// A collection compared by identity: a writer that wants to notify stores a
// new one, even with equal contents.
template <typename C>
using Shared = std::shared_ptr<const C>;

template <typename C>
Shared<C> share(C value)
{
    return std::make_shared<const C>(std::move(value));
}

class CellBase;
namespace detail {
struct ListenerList;
}

// One watcher's registration. Move-only; unwatches when destroyed or
// cancelled. While active it keeps its cell alive.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::ListenerList> list, quint64 id, std::shared_ptr<CellBase> keep);
    Subscription(Subscription &&other) noexcept;
    Subscription &operator=(Subscription &&other) noexcept;
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription();

    void cancel();
    bool isActive() const;

private:
    std::weak_ptr<detail::ListenerList> m_list;
    quint64 m_id = 0;
    std::shared_ptr<CellBase> m_keep;
};

// The untyped part of every cell: its name, its watchers and disposal.
class CellBase : public std::enable_shared_from_this<CellBase> {
public:
    explicit CellBase(QString name);
    virtual ~CellBase();
    CellBase(const CellBase &) = delete;
    CellBase &operator=(const CellBase &) = delete;

    // The debugging name, e.g. "logsProvider" or "itemsProvider(x)".
    const QString &name() const { return m_name; }
    int watcherCount() const;
    bool isDisposed() const { return m_disposed; }

    // Drops every watcher; later writes are ignored. Subclasses stop their
    // timers here.
    virtual void dispose();

protected:
    // Registers a watcher called with pointers to the previous and new value.
    Subscription addListener(std::function<void(const void *previous, const void *next)> fn);
    void notifyListeners(const void *previous, const void *next);

private:
    QString m_name;
    std::shared_ptr<detail::ListenerList> m_listeners;
    bool m_disposed = false;
};

namespace detail {
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
} // namespace detail

template <typename T>
class Cell : public CellBase {
public:
    using Value = T;

    explicit Cell(QString name, T initial = T{}) : CellBase(std::move(name)), m_value(std::move(initial)) {}

    const T &value() const { return m_value; }

    // Stores next and notifies when it differs from the current value. Returns
    // whether it was stored. A disposed cell ignores writes.
    bool set(T next)
    {
        if (isDisposed() || !(next != m_value))
            return false;
        // A watcher may release the last handle of this cell.
        const auto keep = weak_from_this().lock();
        T previous = std::exchange(m_value, std::move(next));
        notifyListeners(&previous, &m_value);
        return true;
    }

    // set(fn(current value)). When fn returns an optional, an empty result
    // leaves the value unchanged (so an optional cell is cleared only by set).
    template <typename F>
    bool update(F &&fn)
    {
        auto result = std::forward<F>(fn)(std::as_const(m_value));
        if constexpr (detail::IsOptional<std::decay_t<decltype(result)>>::value) {
            if (!result)
                return false;
            return set(T(std::move(*result)));
        } else {
            return set(T(std::move(result)));
        }
    }

    // Watches the cell. fn takes (previous, next) or (next) or nothing; it is
    // called after every stored change, in the order of registration.
    template <typename F>
    [[nodiscard]] Subscription listen(F fn)
    {
        return addListener([fn = std::move(fn)](const void *previous, const void *next) mutable {
            const auto &p = *static_cast<const T *>(previous);
            const auto &n = *static_cast<const T *>(next);
            if constexpr (std::is_invocable_v<F &, const T &, const T &>)
                fn(p, n);
            else if constexpr (std::is_invocable_v<F &, const T &>)
                fn(n);
            else
                fn();
        });
    }

protected:
    // Replaces the value without notifying: for cells whose watchers care
    // about contents while the cell itself tracks identity.
    void storeQuietly(T next)
    {
        if (!isDisposed())
            m_value = std::move(next);
    }

private:
    T m_value;
};

// A cell whose value is a function of other cells. It watches its inputs from
// creation to destruction and recomputes at once when one of them notifies.
template <typename T>
class Derived : public Cell<T> {
public:
    Derived(QString name, std::function<T()> compute) : Cell<T>(std::move(name), compute()), m_compute(std::move(compute)) {}

    // A derived cell over inputs: compute receives the inputs' values in order.
    template <typename F, typename... Inputs>
    static std::shared_ptr<Derived> create(QString name, F compute, std::shared_ptr<Inputs>... inputs)
    {
        auto cell = std::make_shared<Derived>(std::move(name), [compute = std::move(compute), inputs...]() -> T {
            return T(compute(inputs->value()...));
        });
        (cell->watchInput(inputs), ...);
        return cell;
    }

    // Watches one more input (for cells built with a plain compute function).
    template <typename C>
    void watchInput(const std::shared_ptr<C> &input)
    {
        m_inputs.push_back(input->listen([this]() { recompute(); }));
    }

    // Computes again now (for values that come from outside the cells).
    void invalidate() { recompute(); }

    void dispose() override
    {
        m_inputs.clear();
        Cell<T>::dispose();
    }

private:
    void recompute()
    {
        if (!this->isDisposed())
            this->set(m_compute());
    }

    std::function<T()> m_compute;
    std::vector<Subscription> m_inputs;
};

// Text of a family key for cell names.
QString keyText(const QString &key);
QString keyText(qint64 key);
template <typename E>
    requires std::is_enum_v<E>
QString keyText(E key)
{
    return enumText(key);
}
template <typename K>
QString keyText(const std::optional<K> &key)
{
    return key ? keyText(*key) : QStringLiteral("null");
}
template <typename A, typename B>
QString keyText(const std::pair<A, B> &key)
{
    return keyText(key.first) + QStringLiteral(", ") + keyText(key.second);
}

// One cell per key. Keys compare with operator<. The factory receives the key
// and the cell's name ("<family>(<key>)") and returns a new cell.
template <typename K, typename C>
class Family {
public:
    using Factory = std::function<std::shared_ptr<C>(const K &key, const QString &name)>;

    Family(QString name, Factory factory, bool keepAlive = false)
        : m_name(std::move(name)), m_factory(std::move(factory)), m_keepAlive(keepAlive)
    {
    }

    const QString &name() const { return m_name; }

    // The cell of key, created when none is alive. Hold the handle (or a
    // subscription) for as long as the cell should keep its value.
    std::shared_ptr<C> operator()(const K &key)
    {
        prune();
        if (auto it = m_cells.find(key); it != m_cells.end())
            if (auto cell = it->second.cell.lock())
                return cell;
        auto cell = m_factory(key, m_name + QLatin1Char('(') + keyText(key) + QLatin1Char(')'));
        m_cells[key] = Entry{cell, m_keepAlive ? cell : nullptr};
        return cell;
    }

    // The cell of key when one is alive, without creating it.
    std::shared_ptr<C> find(const K &key) const
    {
        auto it = m_cells.find(key);
        return it == m_cells.end() ? nullptr : it->second.cell.lock();
    }

    // Number of cells alive.
    int size() const
    {
        int n = 0;
        for (const auto &[key, entry] : m_cells)
            n += entry.cell.expired() ? 0 : 1;
        return n;
    }

    void dispose()
    {
        for (auto &[key, entry] : m_cells)
            if (auto cell = entry.cell.lock())
                cell->dispose();
        m_cells.clear();
    }

private:
    struct Entry {
        std::weak_ptr<C> cell;
        std::shared_ptr<C> owner; // keep-alive families only
    };
    void prune()
    {
        std::erase_if(m_cells, [](const auto &item) { return item.second.cell.expired(); });
    }

    QString m_name;
    Factory m_factory;
    bool m_keepAlive;
    std::map<K, Entry> m_cells;
};

// A family of plain cells that start at a fixed first value.
template <typename K, typename T>
Family<K, Cell<T>> cellFamily(QString name, T first = T{}, bool keepAlive = false)
{
    return Family<K, Cell<T>>(
        std::move(name), [first](const K &, const QString &cellName) { return std::make_shared<Cell<T>>(cellName, first); },
        keepAlive);
}

// ---- QObject side ----

// Ties a subscription to a QObject: the watcher stays registered while the
// object lives. Used by the view adapters and by long-lived managers.
void keepWhileAlive(QObject *context, Subscription subscription);

// Watches cell for as long as context lives; fn as for Cell::listen.
template <typename C, typename F>
void watchWhileAlive(QObject *context, const std::shared_ptr<C> &cell, F fn)
{
    keepWhileAlive(context, cell->listen(std::move(fn)));
}

} // namespace cells
