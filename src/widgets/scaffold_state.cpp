/*
 * Keeps a page scaffold's search, loading, button and keyword state, and finds that state from
 * items inside the scaffold. A process-wide map links each scaffold item to its state, and lookups
 * climb the item tree until they hit an entry. Setters ignore unchanged values and store new ones
 * before signalling, so handlers read the new state.
 */
#include "widgets/scaffold_state.h"

#include <QHash>
#include <QQuickItem>

namespace {

QHash<const QQuickItem *, CommonScaffoldState *> &scaffoldStates()
{
    // The map owns neither side, so entries must go when the state or its item is destroyed or the
    // scaffold is replaced.
    static QHash<const QQuickItem *, CommonScaffoldState *> states;
    return states;
}

} // namespace

CommonScaffoldState::CommonScaffoldState(QObject *parent) : QObject(parent) {}

CommonScaffoldState::~CommonScaffoldState()
{
    if (m_scaffold)
        scaffoldStates().remove(m_scaffold);
}

CommonScaffoldState *CommonScaffoldState::of(QObject *item)
{
    // Objects that are not items have no visual parent, so the QObject parents lead to the first
    // item and the visual parents take over from there.
    QQuickItem *quick = nullptr;
    for (QObject *o = item; o && !quick; o = o->parent())
        quick = qobject_cast<QQuickItem *>(o);
    for (; quick; quick = quick->parentItem()) {
        if (CommonScaffoldState *state = scaffoldStates().value(quick))
            return state;
    }
    return nullptr;
}

void CommonScaffoldState::setScaffold(QQuickItem *item)
{
    if (m_scaffold == item)
        return;
    if (m_scaffold)
        scaffoldStates().remove(m_scaffold);
    m_scaffold = item;
    if (item) {
        scaffoldStates().insert(item, this);
        // The raw pointer is captured because m_scaffold, a QPointer, is already null when
        // destroyed is emitted. It serves only as a key and is not dereferenced.
        connect(item, &QObject::destroyed, this, [item]() { scaffoldStates().remove(item); });
    }
    emit scaffoldChanged();
}

void CommonScaffoldState::setSearchEnabled(bool enabled)
{
    if (m_searchEnabled == enabled)
        return;
    m_searchEnabled = enabled;
    // Without this, enabling search again would bring back the old search mode.
    if (!enabled)
        m_query.reset();
    emit searchChanged();
}

void CommonScaffoldState::setAutoAddSearch(bool on)
{
    if (m_autoAddSearch == on)
        return;
    m_autoAddSearch = on;
    emit searchChanged();
}

void CommonScaffoldState::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void CommonScaffoldState::startSearch()
{
    if (!m_searchEnabled || m_query)
        return;
    m_query = QString();
    emit searchChanged();
}

void CommonScaffoldState::setSearchText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit searchTextChanged();
    emit search(text);
}

bool CommonScaffoldState::clearPressed()
{
    if (!m_text.isEmpty()) {
        setSearchText(QString());
        return false;
    }
    return true;
}

void CommonScaffoldState::handleExitSearching()
{
    if (!searching())
        return;
    // setSearchText ignores text that has not changed, so on an empty field the signal has to be
    // sent directly.
    if (m_text.isEmpty()) {
        // The page still hears the cleared text.
        emit search(QString());
    } else {
        setSearchText(QString());
    }
    // The query goes last, so handlers of the cleared text still find searching() true.
    m_query.reset();
    emit searchChanged();
}

void CommonScaffoldState::addKeyword(const QString &keyword)
{
    if (m_keywords.contains(keyword))
        return;
    QStringList next = m_keywords;
    next.append(keyword);
    m_keywords = next;
    emit keywordsChanged();
}

void CommonScaffoldState::removeKeyword(const QString &keyword)
{
    if (!m_keywords.contains(keyword))
        return;
    QStringList next = m_keywords;
    // One removal is enough, as addKeyword keeps equal entries out.
    next.removeOne(keyword);
    m_keywords = next;
    emit keywordsChanged();
}

void CommonScaffoldState::userScrolled(bool towardEnd)
{
    // Only a change of direction signals, not each scroll step.
    const bool extended = !towardEnd;
    if (m_fabExtended == extended)
        return;
    m_fabExtended = extended;
    emit fabExtendedChanged();
}
