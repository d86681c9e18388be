#pragma once
// The campus network card's behaviour: the switch (confirm before on, at once
// off), the operator picker, the 2 s result alert, and the mounted checks.
// The dialogs go through DashboardDialogs; until the kit's dialog facade is
// wired in, the card's own QML draws them and answers through answerConfirm
// and answerPicker.

#include "foundation/async.h"
#include "pages/dashboard/campus_network.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class Timer;

// The dialogs the dashboard cards need of the view kit.
class DashboardDialogs {
public:
    virtual ~DashboardDialogs() = default;
    // True when confirmed, false when cancelled, none when dismissed. The
    // message is drawn in messageColor when it is valid.
    virtual QCoro::Task<std::optional<bool>> showMessage(QString title, QString message, QColor messageColor = {}) = 0;
    // The chosen option's index, none when dismissed.
    virtual QCoro::Task<std::optional<int>> pickOption(QString title, QString hint, QStringList labels, int current) = 0;
};

class CampusCardController : public QObject, public DashboardDialogs {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool switchOn READ switchOn NOTIFY stateChanged)
    Q_PROPERTY(bool chipVisible READ chipVisible NOTIFY stateChanged)
    Q_PROPERTY(QString chipLabel READ chipLabel NOTIFY stateChanged)
    Q_PROPERTY(int operatorIndex READ operatorIndex NOTIFY stateChanged)
    Q_PROPERTY(QStringList operatorLabels READ operatorLabels NOTIFY stateChanged)
    Q_PROPERTY(QString alertText READ alertText NOTIFY alertChanged)
    Q_PROPERTY(bool confirmOpen READ confirmOpen NOTIFY dialogsChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY dialogsChanged)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY dialogsChanged)
    Q_PROPERTY(bool pickerOpen READ pickerOpen NOTIFY dialogsChanged)
    // The toolkit's standard red of the confirmation's note.
    Q_PROPERTY(QColor noteColor READ noteColor CONSTANT)
public:
    static constexpr qint64 kAlertCloseMs = 2000;

    explicit CampusCardController(QObject *parent = nullptr);
    ~CampusCardController() override;

    // The service cards made from QML use; start-up sets it. Without one the
    // card runs on cells of its own (the gallery).
    static void setDefaultService(CampusNetworkService *service);
    static CampusNetworkService *defaultService();
    void setService(CampusNetworkService *service);
    // The dialogs cards made from QML use (the kit's facade); start-up sets
    // them. Without them the card's own QML draws its dialogs (the gallery).
    static void setDefaultDialogs(DashboardDialogs *dialogs);
    static DashboardDialogs *defaultDialogs();
    // Another dialog implementation (the kit's facade); null: the card's own.
    void setDialogs(DashboardDialogs *dialogs) { m_dialogs = dialogs; }

    bool switchOn() const;
    bool chipVisible() const;
    QString chipLabel() const;
    int operatorIndex() const;
    QStringList operatorLabels() const;
    QString alertText() const { return m_alertText; }
    bool confirmOpen() const { return m_confirm.has_value(); }
    QString confirmTitle() const { return m_confirmTitle; }
    QString confirmText() const { return m_confirmText; }
    bool pickerOpen() const { return m_picker.has_value(); }
    QColor noteColor() const { return QColor::fromRgba(0xFFF44336); }

    // Without a service only: shows a state (the gallery's pictures).
    Q_INVOKABLE void previewState(bool on, int operatorIndex);
    Q_INVOKABLE void toggle(bool on);
    Q_INVOKABLE void openOperatorPicker();
    // true / false, or undefined for a dismissal.
    Q_INVOKABLE void answerConfirm(const QVariant &answer);
    // An option index, or -1 for a dismissal.
    Q_INVOKABLE void answerPicker(int index);

    // DashboardDialogs through this card's QML.
    QCoro::Task<std::optional<bool>> showMessage(QString title, QString message, QColor messageColor = {}) override;
    QCoro::Task<std::optional<int>> pickOption(QString title, QString hint, QStringList labels, int current) override;

    // The running switch or picker operation (tests await it).
    QCoro::Task<> idle();

signals:
    void stateChanged();
    void alertChanged();
    void dialogsChanged();

private:
    void bind();
    void showAlert(const QString &text);
    DashboardDialogs &dialogs() { return m_dialogs ? *m_dialogs : *this; }
    std::shared_ptr<cells::Cell<bool>> enabledCell() const;
    std::shared_ptr<cells::Cell<CampusOperator>> operatorCell() const;
    static QCoro::Task<> runToggle(QPointer<CampusCardController> self, bool on);
    static QCoro::Task<> runPicker(QPointer<CampusCardController> self);
    static QCoro::Task<bool> runOperation(QPointer<CampusCardController> self, bool on);
    void track(QCoro::Task<> task);

    CampusNetworkService *m_service = nullptr;
    DashboardDialogs *m_dialogs = nullptr;
    // Used without a service.
    std::shared_ptr<cells::Cell<bool>> m_ownEnabled;
    std::shared_ptr<cells::Cell<CampusOperator>> m_ownOperator;
    std::vector<cells::Subscription> m_watches;
    QString m_alertText;
    std::unique_ptr<Timer> m_alertTimer;
    std::optional<Promise<std::optional<bool>>> m_confirm;
    QString m_confirmTitle;
    QString m_confirmText;
    std::optional<Promise<std::optional<int>>> m_picker;
    Promise<> m_idle;
};
