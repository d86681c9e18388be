/*
 * Bridges runtime cells to a QObject: cell changes become signals, and the core status and page
 * are read as enum names straight from their cells, with no copy kept here.
 */
#include "providers/status_object.h"

RuntimeStatusObject::RuntimeStatusObject(const RuntimeCells &cells, QObject *parent)
    : QObject(parent), m_init(cells.init), m_coreStatus(cells.coreStatus), m_currentPage(cells.currentPageLabel)
{
    cells::watchWhileAlive(this, m_init, [this] { emit initChanged(); });
    cells::watchWhileAlive(this, m_coreStatus, [this] { emit coreStatusChanged(); });
    cells::watchWhileAlive(this, m_currentPage, [this] { emit currentPageChanged(); });
}

QString RuntimeStatusObject::coreStatus() const { return enumName(m_coreStatus->value()); }

QString RuntimeStatusObject::currentPage() const { return enumName(m_currentPage->value()); }

void RuntimeStatusObject::setCurrentPage(const QString &page)
{
    // An unknown page name leaves the cell unchanged. The change signal comes from the watcher,
    // not from this setter.
    if (const auto label = enumFromName<PageLabel>(page))
        m_currentPage->set(*label);
}
