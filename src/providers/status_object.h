#pragma once
// The view adapter pattern: a QObject that exposes cell values to QML as
// properties with change signals. It watches its cells for as long as it
// lives and emits a property's signal only when the cell notified (that is,
// when the value changed). Writable properties write the cell; the cell
// decides whether anything changed.
//
// Every adapter follows this shape: hold the cells it needs, watch each one
// with cells::watchWhileAlive(this, cell, [this] { emit xChanged(); }), and
// convert values to QML-friendly types in the READ functions.

#include "providers/app_cells.h"

#include <QObject>

// The running state shown by the window frame: start-up done, the core's
// status and the page shown.
class RuntimeStatusObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool init READ init NOTIFY initChanged)
    Q_PROPERTY(QString coreStatus READ coreStatus NOTIFY coreStatusChanged)
    Q_PROPERTY(QString currentPage READ currentPage WRITE setCurrentPage NOTIFY currentPageChanged)
public:
    explicit RuntimeStatusObject(const RuntimeCells &cells, QObject *parent = nullptr);

    bool init() const { return m_init->value(); }
    // The status's member name: "connecting", "connected" or "disconnected".
    QString coreStatus() const;
    // The page's member name, e.g. "dashboard".
    QString currentPage() const;
    // Unknown page names are ignored.
    void setCurrentPage(const QString &page);

signals:
    void initChanged();
    void coreStatusChanged();
    void currentPageChanged();

private:
    std::shared_ptr<cells::Cell<bool>> m_init;
    std::shared_ptr<cells::Cell<CoreStatus>> m_coreStatus;
    std::shared_ptr<cells::Cell<PageLabel>> m_currentPage;
};
