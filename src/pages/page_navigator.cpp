/*
 * Keeps the home pager's registration in step with this object's key and answers back requests
 * from the attached stack.
 */
#include "pages/page_navigator.h"

#include <QMetaObject>
#include <QVariant>

PageNavigator::~PageNavigator()
{
    if (HomePager *home = HomePager::instance(); home && !m_key.isEmpty())
        home->unregisterNavigator(m_key, this);
}

void PageNavigator::setKey(const QString &key)
{
    if (key == m_key)
        return;
    HomePager *home = HomePager::instance();
    // The old key is released first, so this navigator is not left registered under two keys.
    if (home && !m_key.isEmpty())
        home->unregisterNavigator(m_key, this);
    m_key = key;
    if (home && !m_key.isEmpty())
        home->registerNavigator(m_key, this);
    emit keyChanged();
}

void PageNavigator::setStack(QObject *stack)
{
    if (stack == m_stack)
        return;
    m_stack = stack;
    emit stackChanged();
}

// Depth 1 gives false and depth 2 true; a missing or destroyed stack gives false.
bool PageNavigator::canPop() const { return m_stack && m_stack->property("depth").toInt() > 1; }

void PageNavigator::pop()
{
    if (m_stack)
        emit popRequested();
}
