#pragma once
// The traffic detail page: the panel's traffic records, one card each (day,
// rate badge, upload, download and total), loaded at creation, on pull,
// Retry and the title bar's refresh (which keeps its indicator 500 ms after
// the load).

#include "models/traffic_log.h"
#include "pages/invite/keyed_row_model.h"
#include "pagekit/panelkit/panel_view_model.h"

#include <QtQml/qqmlregistration.h>

#include <optional>

class TrafficDetailVM : public PanelViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool refreshing READ isRefreshing NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorTextValue NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    // Loading, then the failure, then the empty view, then the records.
    Q_PROPERTY(int view READ view NOTIFY stateChanged)
    Q_PROPERTY(KeyedRowModel *records READ records CONSTANT)
public:
    static constexpr qint64 kRefreshTailMs = 500;
    enum View { Loading = 0, Error = 1, Empty = 2, Content = 3 };
    Q_ENUM(View)

    TrafficDetailVM() : TrafficDetailVM(static_cast<PanelApi *>(nullptr)) {}
    explicit TrafficDetailVM(PanelApi *api, QObject *parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    bool isRefreshing() const { return m_isRefreshing; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    QString errorTextValue() const { return m_errorText.value_or(QString()); }
    bool empty() const { return m_records.rowCount() == 0; }
    int view() const;
    KeyedRowModel *records() { return &m_records; }

    // The badge text: "Magnification:1.5x".
    static QString rateText(const QString &serverRate);

    // Never fail.
    QCoro::Task<> fetchTrafficLogs();
    QCoro::Task<> handleRefresh();

    Q_INVOKABLE void start();
    // Pull-to-refresh and Retry.
    Q_INVOKABLE void reload();
    // The title bar's refresh; nothing while one runs.
    Q_INVOKABLE void refresh();

private:
    // The records' rows from the logs (again after a language change).
    void fillRecords();

    QList<TrafficLog> m_logs;
    KeyedRowModel m_records;
    bool m_started = false;
    bool m_isLoading = true;
    bool m_isRefreshing = false;
    std::optional<QString> m_errorText;
};
