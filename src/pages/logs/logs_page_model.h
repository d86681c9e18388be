#pragma once
// The logs page's model for QML: follows the in-app log through the 300 ms
// logs throttle, holds the page state in a LogListController, shows the
// passing lines as rows, and runs the line details and the export.

#include "pages/logs/log_list_controller.h"

#include <QAbstractListModel>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class Logs;

// The shown lines, as positions of the controller's held lines (rising).
// New lines arrive at the end and old ones leave at the start, each as one
// change; a new filter is applied as insert and remove runs while they are
// few, as one reset when there would be many (a ListView handles one reset of
// a long list far faster than thousands of runs).
class LogRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { Payload = Qt::UserRole, Level, ColorRole, DateTime, Seq };
    Q_ENUM(Roles)
    // Most insert and remove runs a new filter is applied in.
    static constexpr qsizetype kMaxRuns = 16;

    explicit LogRowsModel(const LogListController *lines, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<qint64> &positions() const { return m_rows; }
    const LogLine &lineAt(qsizetype row) const { return m_lines->lineAt(m_rows[row]); }
    // The first row whose line is seq or later; rowCount() when none.
    qsizetype rowAtOrAfter(qint64 seq) const;

    // Drops the rows of lines before position, then appends rows.
    void advance(qint64 position, const QList<qint64> &appended);
    // Whether replace(rows) would reset.
    bool replaceResets(const QList<qint64> &rows) const;
    // Replaces the rows with rows, in runs or by one reset.
    void replace(QList<qint64> rows);

private:
    const LogListController *m_lines;
    QList<qint64> m_rows;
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
    bool autoScrollToEnd() const { return m_controller.autoScrollToEnd(); }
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
    // The stream number of a shown row's line, and the first row at or after
    // such a number: the view keeps its place through a reset with them.
    Q_INVOKABLE qint64 seqAt(int row) const;
    Q_INVOKABLE int rowAtOrAfter(qint64 seq) const { return int(m_rows.rowAtOrAfter(seq)); }
    // Reads the log now, as the throttled update does (tests).
    void refreshNow();

signals:
    void stateChanged();
    // Around a reset of the rows (a large filter change): the view keeps the
    // line at its top in place, or its end while following.
    void rowsAboutToReset();
    void rowsWereReset();

private:
    LogSnapshot currentLines();
    void onLogChanged();
    void republish();

    std::shared_ptr<Logs> m_logs;
    LogNumbering m_numbering;
    LogListController m_controller;
    LogRowsModel m_rows{&m_controller};
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
