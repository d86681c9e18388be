#pragma once
// The logs page's model for QML: follows the in-app log through the 300 ms
// logs throttle, holds the page state in a LogListController, shows the
// passing lines as rows, and runs the line details and the export.

#include "views/logs/log_list_controller.h"

#include <QAbstractListModel>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class Logs;

// The shown lines, diffed by their numbers (lines are never edited, only
// added and dropped), so a long list is never reset.
class LogRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { Payload = Qt::UserRole, Level, ColorRole, DateTime, Seq };
    Q_ENUM(Roles)
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the rows with shown (ordered by number, as the held lines are).
    void apply(const QList<NumberedLog> &shown);
    const QList<NumberedLog> &rows() const { return m_rows; }

private:
    QList<NumberedLog> m_rows;
};

// The colour rule of the detail dialog's level badge for QML.
class LogRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {background, text}; colorRole "" means the level has no colour.
    Q_INVOKABLE QVariantMap badgeColors(const QString &colorRole, const QColor &levelColor, const QColor &primary,
                                        const QColor &onSurface) const;
};

class LogsPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LogRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool autoScrollToEnd READ autoScrollToEnd NOTIFY stateChanged)
    Q_PROPERTY(int count READ count NOTIFY stateChanged)
    // For ScrollToEndBox: names the count and the last shown line, so it
    // differs whenever either does.
    Q_PROPERTY(QString followToken READ followToken NOTIFY stateChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY stateChanged)
public:
    static constexpr qint64 kThrottleMs = 300;

    explicit LogsPageModel(QObject *parent = nullptr);
    ~LogsPageModel() override;

    // The log the pages follow (set by the app at start; tests set their own).
    static void setSource(std::shared_ptr<Logs> logs);

    LogRowsModel *rows() { return &m_rows; }
    bool autoScrollToEnd() const { return m_controller.state().autoScrollToEnd; }
    int count() const { return int(m_rows.rowCount()); }
    QString followToken() const;
    QString emptyText() const;
    const LogListController &controller() const { return m_controller; }

    // A user scroll toward the start: pauses.
    Q_INVOKABLE void pause();
    // The floating button's tap: pauses while following, else resumes with
    // the newest lines.
    Q_INVOKABLE void toggleFollow();
    Q_INVOKABLE void search(const QString &query);
    Q_INVOKABLE void updateKeywords(const QVariant &keywords);
    // The dateTime of the shown line under the thumb at position (0 … 1).
    Q_INVOKABLE QString hintAt(double position) const;
    // The details of a shown row through the dialog facade.
    Q_INVOKABLE void openDetail(int row);
    // The floating button's long press: the whole log to a file.
    Q_INVOKABLE void exportLogs();
    // Reads the log now, as the throttled update does (tests).
    void refreshNow();

signals:
    void stateChanged();

private:
    QList<NumberedLog> currentLines();
    void onLogChanged();
    void republish();

    std::shared_ptr<Logs> m_logs;
    LogNumbering m_numbering;
    LogListController m_controller;
    LogRowsModel m_rows;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
