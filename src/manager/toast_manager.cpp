/*
 * Decides which toast texts become cards and turns them into rows for QML. A text enters through
 * message(), is merged, dropped or queued, and processQueue() moves it into the entry list. Each
 * change of that list goes through publish(), whose signal makes the model's sync() compare its
 * rows with it by id. Hiding a card only marks it; the row goes when the view reports the end of
 * the exit animation. The model also remembers the last mouse press, to keep the column clear of
 * it.
 */
#include "manager/toast_manager.h"

#include "foundation/clock.h"
#include "foundation/identifiers.h"
#include "foundation/logging.h"
#include "providers/notifier.h"

#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

// ---- ToastQueue ----

ToastQueue::ToastQueue(std::function<bool()> isMobile, QObject *parent) : QObject(parent), m_isMobile(std::move(isMobile)) {}

ToastQueue::~ToastQueue()
{
    m_timers.clear();
    m_queue.clear();
}

bool ToastQueue::isSameMessage(const CommonMessage &a, const CommonMessage &b)
{
    return a.text == b.text && a.level == b.level;
}

int ToastQueue::visibleCount() const
{
    int count = 0;
    for (const Entry &entry : m_entries)
        count += entry.visible ? 1 : 0;
    return count;
}

void ToastQueue::publish(QList<Entry> entries)
{
    m_entries = std::move(entries);
    emit entriesChanged();
}

void ToastQueue::message(const QString &text, MessageLevel level, std::optional<MessageActionState> action)
{
    if (text.isEmpty())
        return;
    CommonMessage next;
    next.id = uuidV4();
    next.text = text;
    next.level = level;
    next.duration = CommonMessage::durationFor(level, action.has_value());
    next.actionState = std::move(action);
    commonPrint().log(QStringLiteral("message: ") + text);

    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries[i];
        // A card already leaving is passed over, or the repeat would vanish with it.
        if (!entry.visible || !isSameMessage(entry.message, next))
            continue;
        QList<Entry> copy = m_entries;
        CommonMessage merged = next;
        // The repeat takes over the old id, so the model updates the row in place; duration and
        // action come from the new message, and startTimer() begins a full countdown again.
        merged.id = entry.message.id;
        copy[i].message = merged;
        publish(std::move(copy));
        startTimer(merged);
        return;
    }
    for (const CommonMessage &waiting : std::as_const(m_queue)) {
        if (isSameMessage(waiting, next))
            return;
    }
    m_queue.append(std::move(next));
    trimBuffer();
    processQueue();
}

void ToastQueue::trimBuffer()
{
    // The oldest message that is no error goes first, and the oldest error only when nothing else
    // waits. With eight errors waiting, a ninth message of level info is itself dropped, at index
    // 8.
    while (m_queue.size() > kMaxWaiting) {
        qsizetype drop = 0;
        for (qsizetype i = 0; i < m_queue.size(); ++i) {
            if (m_queue[i].level != MessageLevel::error) {
                drop = i;
                break;
            }
        }
        m_queue.removeAt(drop);
    }
}

void ToastQueue::processQueue()
{
    // A drag freezes the column: no card comes in until setDragging() or cancelMessage() ends it
    // and calls here again.
    if (!m_draggedId.isEmpty())
        return;
    while (!m_queue.isEmpty()) {
        const int limit = (m_isMobile && m_isMobile()) ? kMobileLimit : kWideLimit;
        if (visibleCount() < limit) {
            const CommonMessage next = m_queue.takeFirst();
            QList<Entry> copy = m_entries;
            copy.insert(0, Entry{next, true, false});
            publish(std::move(copy));
            startTimer(next);
            continue;
        }
        // With no free place only an error may push in. It passes the messages waiting before it
        // and displaces the oldest visible card that is no error, searched from the end because
        // the newest is first. With error, info, error, info shown, the card at index 3 goes; with
        // four errors shown, it waits.
        qsizetype errorAt = -1;
        for (qsizetype i = 0; i < m_queue.size(); ++i) {
            if (m_queue[i].level == MessageLevel::error) {
                errorAt = i;
                break;
            }
        }
        if (errorAt < 0)
            return;
        qsizetype victim = -1;
        for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
            if (m_entries[i].visible && m_entries[i].message.level != MessageLevel::error) {
                victim = i;
                break;
            }
        }
        if (victim < 0)
            return;
        const QString victimId = m_entries[victim].message.id;
        hideMessage(victimId);
        const CommonMessage error = m_queue.takeAt(errorAt);
        QList<Entry> copy = m_entries;
        copy.insert(0, Entry{error, true, false});
        publish(std::move(copy));
        startTimer(error);
    }
}

void ToastQueue::cancelTimer(const QString &id)
{
    auto it = m_timers.find(id);
    if (it != m_timers.end())
        m_timers.erase(it);
}

void ToastQueue::startTimer(const CommonMessage &message)
{
    cancelTimer(message.id);
    if (!m_draggedId.isEmpty())
        return;
    timing_detail::TimerPtr timer(Clock::instance().createTimer().release());
    timer->setSingleShot(true);
    // The callback keeps the id, not the entry, because the list is replaced with every change.
    // Once the card is hidden, its place is offered to the queue.
    const QString id = message.id;
    connect(timer.get(), &Timer::timeout, this, [this, id]() {
        hideMessage(id);
        processQueue();
    });
    timer->start(message.duration.count());
    m_timers[id] = std::move(timer);
}

// A hidden entry stays in the list for its exit animation but no longer counts in visibleCount(),
// so its place can be filled at once. A second call for the same card publishes nothing and keeps
// the first swiped value.
void ToastQueue::hideMessage(const QString &id, bool swiped)
{
    cancelTimer(id);
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].message.id != id)
            continue;
        if (!m_entries[i].visible)
            return;
        QList<Entry> copy = m_entries;
        copy[i].visible = false;
        copy[i].swiped = swiped;
        publish(std::move(copy));
        return;
    }
}

void ToastQueue::removeMessage(const QString &id)
{
    QList<Entry> copy;
    bool found = false;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.message.id == id)
            found = true;
        else
            copy.append(entry);
    }
    if (found)
        publish(std::move(copy));
}

void ToastQueue::cancelMessage(const QString &id, bool swiped)
{
    // The drag must end first, because startTimer() and processQueue() both return early while an
    // id is held.
    if (m_draggedId == id)
        m_draggedId.clear();
    m_queue.removeIf([&id](const CommonMessage &m) { return m.id == id; });
    hideMessage(id, swiped);
    resumeTimers();
    processQueue();
}

void ToastQueue::setDragging(const QString &id, bool dragging)
{
    if (dragging) {
        if (m_draggedId == id)
            return;
        m_draggedId = id;
        // Countdowns are dropped, not paused: each visible card gets its full duration after the
        // drag. A card with 1 s left of 3 s then stays 3 s more.
        m_timers.clear();
        return;
    }
    // A late release for a card that is no longer the dragged one must not end another card's
    // drag.
    if (m_draggedId.isEmpty() || m_draggedId != id)
        return;
    m_draggedId.clear();
    resumeTimers();
    processQueue();
}

void ToastQueue::resumeTimers()
{
    const QList<Entry> current = m_entries;
    for (const Entry &entry : current) {
        // Running countdowns are left alone, so cancelling one card does not lengthen the stay of
        // the others.
        if (entry.visible && !hasTimer(entry.message.id))
            startTimer(entry.message);
    }
}

void ToastQueue::pressAction(const QString &id)
{
    // Copied before cancelMessage() replaces the list it is read from.
    std::optional<MessageActionState> action;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.message.id == id)
            action = entry.message.actionState;
    }
    cancelMessage(id);
    if (action && action->action)
        action->action();
}

// With layerTop 8, a column 60 high and a control from 40 to 80, the column would end at 68, past
// 40 - 8, so it covers. Below the control it starts at 88 and ends at 148, which fits a layer of
// 600. In a layer of 140 it goes above instead: 40 - 8 - 60 is -28, raised to 0.
double toastColumnTop(double layerTop, double columnHeight, double layerHeight,
                      std::optional<std::pair<double, double>> avoid)
{
    if (!avoid)
        return layerTop;
    const auto [top, bottom] = *avoid;
    const double gap = ToastModel::kGap;
    const bool covers = layerTop < bottom + gap && layerTop + columnHeight > top - gap;
    if (!covers)
        return layerTop;
    const double below = bottom + gap;
    if (below + columnHeight <= layerHeight)
        return below;
    // No room below: above the control, over the header if need be.
    return std::max(0.0, top - gap - columnHeight);
}

// ---- ToastModel ----

ToastModel::ToastModel(QObject *parent)
    : QAbstractListModel(parent), m_queue([this]() { return m_mobile; })
{
    connect(&m_queue, &ToastQueue::entriesChanged, this, &ToastModel::sync);
}

ToastModel::~ToastModel()
{
    if (m_sink)
        ::setToastSink(nullptr);
}

int ToastModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ToastModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ToastQueue::Entry &entry = m_rows[index.row()];
    switch (role) {
    case IdRole: return entry.message.id;
    case TextRole: return entry.message.text;
    case LevelRole: return int(entry.message.level);
    case ShownRole: return entry.visible;
    case SwipedRole: return entry.swiped;
    case ActionLabelRole: return entry.message.actionState ? entry.message.actionState->label : QString();
    case HasActionRole: return entry.message.actionState.has_value();
    case SurfaceColorRole: return messageLevelSurfaceColorRole(entry.message.level);
    case ContentColorRole: return messageLevelContentColorRole(entry.message.level);
    case IconColorRole: return messageLevelIconColorRole(entry.message.level);
    default: return {};
    }
}

QHash<int, QByteArray> ToastModel::roleNames() const
{
    return {{IdRole, "toastId"},         {TextRole, "text"},           {LevelRole, "level"},
            {ShownRole, "shown"},        {SwipedRole, "swiped"},       {ActionLabelRole, "actionLabel"},
            {HasActionRole, "hasAction"},   {SurfaceColorRole, "surfaceRole"}, {ContentColorRole, "contentRole"},
            {IconColorRole, "iconRole"}};
}

void ToastModel::setMobile(bool mobile)
{
    if (m_mobile == mobile)
        return;
    m_mobile = mobile;
    emit mobileChanged();
}

void ToastModel::setToastSink(bool sink)
{
    if (m_sink == sink)
        return;
    m_sink = sink;
    if (sink) {
        // The sink can be called after this model is gone, so it holds a guarded pointer. The
        // leading :: picks the global function, which the method of the same name hides.
        QPointer<ToastModel> self(this);
        ::setToastSink([self](MessageLevel level, const QString &text) {
            if (!self)
                return;
            self->takeOrigin();
            self->m_queue.message(text, level);
        });
    } else {
        ::setToastSink(nullptr);
    }
    emit toastSinkChanged();
}

void ToastModel::message(const QString &text, int level)
{
    // Done before the queue takes the text, because that inserts the row and the column's place
    // must be settled by then.
    takeOrigin();
    m_queue.message(text, MessageLevel(std::clamp(level, 0, int(MessageLevel::error))));
}

void ToastModel::cancel(const QString &id, bool swiped) { m_queue.cancelMessage(id, swiped); }
void ToastModel::setDragging(const QString &id, bool dragging) { m_queue.setDragging(id, dragging); }
void ToastModel::pressAction(const QString &id) { m_queue.pressAction(id); }
void ToastModel::exitFinished(const QString &id) { m_queue.removeMessage(id); }

void ToastModel::sync()
{
    const QList<ToastQueue::Entry> &next = m_queue.entries();
    auto indexOfId = [&next](const QString &id) {
        for (qsizetype i = 0; i < next.size(); ++i) {
            if (next[i].message.id == id)
                return i;
        }
        return qsizetype(-1);
    };
    // Rows that went, from the bottom up; the survivors keep their order.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (indexOfId(m_rows[i].message.id) < 0) {
            beginRemoveRows({}, int(i), int(i));
            m_rows.removeAt(i);
            endRemoveRows();
        }
    }
    // After the removals a mismatch can only be a new entry, since the queue adds at the front and
    // never reorders. Rows b, a against c, b, a: c is inserted at 0, then b and a match.
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (i < m_rows.size() && m_rows[i].message.id == next[i].message.id) {
            const auto &old = m_rows[i];
            const bool same = old.visible == next[i].visible && old.swiped == next[i].swiped &&
                              old.message.text == next[i].message.text && old.message.level == next[i].message.level &&
                              old.message.actionState.has_value() == next[i].message.actionState.has_value();
            m_rows[i] = next[i];
            if (!same)
                emit dataChanged(index(int(i)), index(int(i)));
            continue;
        }
        beginInsertRows({}, int(i), int(i));
        m_rows.insert(i, next[i]);
        endInsertRows();
    }
    emit countsChanged();
}

// The span is taken over when a toast comes, not at each press, so an open column does not jump
// when the user clicks elsewhere. The revision gives QML bindings something to follow, as
// columnTop() is a method without a notify signal.
void ToastModel::takeOrigin()
{
    const std::optional<std::pair<double, double>> avoid = m_lastPress;
    if (avoid == m_avoid)
        return;
    m_avoid = avoid;
    ++m_avoidRevision;
    emit avoidChanged();
}

double ToastModel::columnTop(double overlayTopOffset, double columnHeight, double layerHeight) const
{
    return toastColumnTop(layerTop(overlayTopOffset), columnHeight, layerHeight, m_avoid);
}

void ToastModel::watchWindow(QObject *window)
{
    if (window)
        window->installEventFilter(this);
}

bool ToastModel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return QAbstractListModel::eventFilter(watched, event);
    const QPointF at = static_cast<QMouseEvent *>(event)->scenePosition();
    // A press at y 300 keeps 272 to 328 clear; a control from 290 to 340 under it widens that to
    // 272 to 340.
    double top = at.y() - kPressBand;
    double bottom = at.y() + kPressBand;
    // The control under the press: the deepest item there that takes presses.
    if (auto *window = qobject_cast<QQuickWindow *>(watched)) {
        QQuickItem *pressed = nullptr;
        // Goes down through the child under the point; a deeper match overwrites a shallower one,
        // so a button wins over the row that holds it.
        for (QQuickItem *item = window->contentItem(); item;) {
            // A page or list under the press (a Flickable) is no control.
            if (item != window->contentItem() && (item->acceptedMouseButtons() & Qt::LeftButton) &&
                item->height() <= kControlHeightLimit)
                pressed = item;
            item = item->childAt(item->mapFromScene(at).x(), item->mapFromScene(at).y());
        }
        if (pressed) {
            const QRectF r = pressed->mapRectToScene(QRectF(0, 0, pressed->width(), pressed->height()));
            top = std::min(top, r.top());
            bottom = std::max(bottom, r.bottom());
        }
    }
    m_lastPress = std::pair{top, bottom};
    return QAbstractListModel::eventFilter(watched, event);
}

double ToastModel::cardSlotWidth(double layerWidth)
{
    // The slot is the card plus 8 on each side: a layer of 600 gives 516, one of 300 gives 292,
    // one narrower than 8 gives 0.
    return std::max(0.0, std::min(kMaxCardWidth + 16, layerWidth - 8));
}
