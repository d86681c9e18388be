#pragma once
// The toast layer's rules: the queue of waiting messages, the visible cards
// (newest first), merging of repeats, the backlog limit, errors displacing
// older cards, the per-card countdowns and the pause while a card is dragged.
// The QML column (ToastColumn.qml) only draws `ToastModel` and reports swipes,
// drags, the action button and the end of exit animations.

#include "enums/enums.h"
#include "foundation/timing.h"
#include "models/view_state.h"

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QString>

#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <optional>
#include <utility>

// Where the toast column's top goes (in the layer's coordinates): at
// layerTop, unless the column would cover the span [avoidTop, avoidBottom]
// of the control that raised the newest toast; then just below that control
// when the column fits there, else just above it.
double toastColumnTop(double layerTop, double columnHeight, double layerHeight,
                      std::optional<std::pair<double, double>> avoid);

class ToastQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int kMobileLimit = 2;
    static constexpr int kWideLimit = 4;
    static constexpr int kMaxWaiting = 8;

    struct Entry {
        CommonMessage message;
        bool visible = true; // false while its exit animation runs
        bool swiped = false; // it left by a swipe
    };

    // isMobile is read each time the queue is processed (2 or 4 visible).
    explicit ToastQueue(std::function<bool()> isMobile = {}, QObject *parent = nullptr);
    ~ToastQueue() override;

    // The one entry point: an empty text is ignored.
    void message(const QString &text, MessageLevel level = MessageLevel::info,
                 std::optional<MessageActionState> action = std::nullopt);

    // Hides the card (its exit animation runs; removeMessage ends it).
    void hideMessage(const QString &id, bool swiped = false);
    // Drops the entry after its exit animation.
    void removeMessage(const QString &id);
    // Swipe or action: drops the waiting copies, hides the card, resumes.
    void cancelMessage(const QString &id, bool swiped = false);
    // Fed by the card's swipe area: any drag stops every countdown.
    void setDragging(const QString &id, bool dragging);
    // The action button: the toast goes first, then the callback runs.
    void pressAction(const QString &id);

    const QList<Entry> &entries() const { return m_entries; }
    const QList<CommonMessage> &waiting() const { return m_queue; }
    int visibleCount() const;
    bool hasTimer(const QString &id) const { return m_timers.count(id) != 0; }
    int timerCount() const { return int(m_timers.size()); }
    QString draggedId() const { return m_draggedId; }

signals:
    // The entries were replaced by a new list.
    void entriesChanged();

private:
    static bool isSameMessage(const CommonMessage &a, const CommonMessage &b);
    void publish(QList<Entry> entries);
    void trimBuffer();
    void processQueue();
    void startTimer(const CommonMessage &message);
    void cancelTimer(const QString &id);
    void resumeTimers();

    std::function<bool()> m_isMobile;
    QList<Entry> m_entries;
    QList<CommonMessage> m_queue;
    std::map<QString, timing_detail::TimerPtr> m_timers;
    QString m_draggedId;
};

// The cards for QML, newest first. Rows are diffed by id on every change, so a
// merged repeat keeps its card in place.
class ToastModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool mobile READ mobile WRITE setMobile NOTIFY mobileChanged)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY countsChanged)
    // When set, showToast() from below the views reaches this model.
    Q_PROPERTY(bool toastSink READ toastSink WRITE setToastSink NOTIFY toastSinkChanged)
    // Changes when the span the column keeps clear of changes (columnTop).
    Q_PROPERTY(int avoidRevision READ avoidRevision NOTIFY avoidChanged)
public:
    enum Roles {
        IdRole = Qt::UserRole + 1,
        TextRole,
        LevelRole,
        ShownRole,
        SwipedRole,
        ActionLabelRole,
        HasActionRole,
        SurfaceColorRole, // colour role names of the level
        ContentColorRole,
        IconColorRole,
    };
    Q_ENUM(Roles)

    explicit ToastModel(QObject *parent = nullptr);
    ~ToastModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool mobile() const { return m_mobile; }
    void setMobile(bool mobile);
    int visibleCount() const { return m_queue.visibleCount(); }
    bool toastSink() const { return m_sink; }
    void setToastSink(bool sink);

    ToastQueue &queue() { return m_queue; }

    // A card is at most this wide; its outer padding is 8 on each side.
    static constexpr double kMaxCardWidth = 500;
    // The widest a card's slot (card and outer padding) may be in a layer of
    // that width.
    Q_INVOKABLE static double cardSlotWidth(double layerWidth);
    // Where the first card's top sits: the overlay offset plus 8.
    Q_INVOKABLE static double layerTop(double overlayTopOffset) { return overlayTopOffset + 8; }
    // The column's top: layerTop, or clear of the control that raised the
    // newest toast (see toastColumnTop).
    Q_INVOKABLE double columnTop(double overlayTopOffset, double columnHeight, double layerHeight) const;
    // The band around a press that is kept clear, with the span of the
    // control under it.
    static constexpr double kPressBand = 28;
    static constexpr double kControlHeightLimit = 160;
    static constexpr double kGap = 8;
    // The window whose presses name the control that raised a toast.
    void watchWindow(QObject *window);
    int avoidRevision() const { return m_avoidRevision; }

    // level: a MessageLevel value.
    Q_INVOKABLE void message(const QString &text, int level = 0);
    Q_INVOKABLE void cancel(const QString &id, bool swiped);
    Q_INVOKABLE void setDragging(const QString &id, bool dragging);
    Q_INVOKABLE void pressAction(const QString &id);
    // The card's exit animation has ended.
    Q_INVOKABLE void exitFinished(const QString &id);

signals:
    void mobileChanged();
    void countsChanged();
    void toastSinkChanged();
    void avoidChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();
    // A toast is coming: the control pressed last raised it.
    void takeOrigin();

    bool m_mobile = false;
    bool m_sink = false;
    ToastQueue m_queue;
    QList<ToastQueue::Entry> m_rows;
    // The span of the control pressed last (or of the band around the press).
    std::optional<std::pair<double, double>> m_lastPress;
    std::optional<std::pair<double, double>> m_avoid;
    int m_avoidRevision = 0;
};
