/*
 * Registers, calls and drops the watchers of cells, whatever type their values have. A cell owns a
 * ListenerList, while a Subscription points to it weakly and finds its own entry by id. Cell::set
 * ends in notifyListeners, which passes the old and new values as untyped pointers that the
 * closure built in Cell::listen casts back.
 */
#include "providers/cell.h"

namespace cells {

namespace detail {

struct ListenerEntry {
    quint64 id = 0;
    // Removal clears this because a notification under way may still hold the entry in its
    // snapshot.
    bool active = true;
    std::function<void(const void *, const void *)> fn;
};

struct ListenerList {
    // Counting starts at 1, so the id 0 of an empty Subscription matches no entry.
    quint64 nextId = 1;
    std::vector<std::shared_ptr<ListenerEntry>> entries;

    void remove(quint64 id)
    {
        std::erase_if(entries, [id](const auto &entry) {
            if (entry->id != id)
                return false;
            entry->active = false;
            return true;
        });
    }
};

} // namespace detail

Subscription::Subscription(std::weak_ptr<detail::ListenerList> list, quint64 id, std::shared_ptr<CellBase> keep)
    : m_list(std::move(list)), m_id(id), m_keep(std::move(keep))
{
}

Subscription::Subscription(Subscription &&other) noexcept
    : m_list(std::move(other.m_list)), m_id(std::exchange(other.m_id, 0)), m_keep(std::move(other.m_keep))
{
}

Subscription &Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        // Without this the old entry would stay in the list with no handle left to remove it. The
        // self check above keeps an assignment to itself from dropping its own registration.
        cancel();
        m_list = std::move(other.m_list);
        m_id = std::exchange(other.m_id, 0);
        m_keep = std::move(other.m_keep);
    }
    return *this;
}

Subscription::~Subscription() { cancel(); }

void Subscription::cancel()
{
    // The weak pointer is empty after a move or an earlier cancel, so a second call changes
    // nothing.
    if (auto list = m_list.lock())
        list->remove(m_id);
    m_list.reset();
    m_id = 0;
    // Last: releasing the cell may destroy it (and its list).
    m_keep.reset();
}

// Looks the id up in the list, so the answer turns false once the cell is disposed, even while
// this object still holds the cell.
bool Subscription::isActive() const
{
    auto list = m_list.lock();
    if (!list)
        return false;
    for (const auto &entry : list->entries)
        if (entry->id == m_id)
            return true;
    return false;
}

CellBase::CellBase(QString name) : m_name(std::move(name)), m_listeners(std::make_shared<detail::ListenerList>()) {}

CellBase::~CellBase() = default;

int CellBase::watcherCount() const { return int(m_listeners->entries.size()); }

void CellBase::dispose()
{
    m_disposed = true;
    for (auto &entry : m_listeners->entries)
        entry->active = false;
    m_listeners->entries.clear();
}

Subscription CellBase::addListener(std::function<void(const void *, const void *)> fn)
{
    if (m_disposed)
        return {};
    auto entry = std::make_shared<detail::ListenerEntry>();
    entry->id = m_listeners->nextId++;
    entry->fn = std::move(fn);
    m_listeners->entries.push_back(entry);
    // The locked handle is what keeps the cell alive; it is null when no shared_ptr owns the cell.
    return Subscription(m_listeners, entry->id, weak_from_this().lock());
}

void CellBase::notifyListeners(const void *previous, const void *next)
{
    // A snapshot: watchers added meanwhile wait for the next change, watchers
    // removed meanwhile are skipped. The list itself stays alive even if a
    // watcher releases the last handle of this cell.
    auto list = m_listeners;
    const auto snapshot = list->entries;
    for (const auto &entry : snapshot)
        if (entry->active)
            entry->fn(previous, next);
}

QString keyText(const QString &key) { return key; }
QString keyText(qint64 key) { return QString::number(key); }

namespace {
class SubscriptionHolder final : public QObject {
public:
    SubscriptionHolder(QObject *parent, Subscription subscription) : QObject(parent), m_subscription(std::move(subscription)) {}

private:
    Subscription m_subscription;
};
} // namespace

void keepWhileAlive(QObject *context, Subscription subscription)
{
    // The QObject parent deletes the holder, and the holder's member then cancels the
    // subscription.
    new SubscriptionHolder(context, std::move(subscription));
}

} // namespace cells
