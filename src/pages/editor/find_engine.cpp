/*
 * Finds a pattern in the editor's text and steps through the matches. FindEngine holds text,
 * pattern and options, and a changed input reruns the whole search. FindController keeps its own
 * copies of pattern and options for the properties, passes changes on to the engine and then
 * signals the view. The current index is -1 exactly while the match list is empty.
 */
#include "pages/editor/find_engine.h"

#include "l10n/l10n.h"

#include <QRegularExpression>

void FindEngine::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    search();
}

void FindEngine::setPattern(const QString &pattern)
{
    if (pattern == m_pattern)
        return;
    m_pattern = pattern;
    search();
}

void FindEngine::setCaseSensitive(bool on)
{
    if (on == m_caseSensitive)
        return;
    m_caseSensitive = on;
    search();
}

void FindEngine::setRegex(bool on)
{
    if (on == m_regex)
        return;
    m_regex = on;
    search();
}

void FindEngine::search()
{
    // Read before the list is cleared, so the search can resume near the old match. If the current
    // match started at 10, the first new match starting at 10 or later becomes current.
    const int previousStart = m_current >= 0 ? m_matches[m_current].start : 0;
    m_matches.clear();
    m_current = -1;
    if (m_pattern.isEmpty() || m_text.isEmpty())
        return;
    if (m_regex) {
        QRegularExpression expression(m_pattern, m_caseSensitive ? QRegularExpression::NoPatternOption
                                                                 : QRegularExpression::CaseInsensitiveOption);
        // A half-typed expression such as "(" gives no result instead of an error.
        if (!expression.isValid())
            return;
        auto it = expression.globalMatch(m_text);
        while (it.hasNext() && m_matches.size() < kMaxMatches) {
            const QRegularExpressionMatch match = it.next();
            // Empty matches (e.g. "^" or "a*") mark no text.
            if (match.capturedLength() > 0)
                m_matches.append({int(match.capturedStart()), int(match.capturedLength())});
        }
    } else {
        const Qt::CaseSensitivity sensitivity = m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        qsizetype from = 0;
        while (m_matches.size() < kMaxMatches) {
            const qsizetype at = m_text.indexOf(m_pattern, from, sensitivity);
            if (at < 0)
                break;
            m_matches.append({int(at), int(m_pattern.size())});
            // Continues after the match, so matches never overlap: "aa" in "aaaa" is found at 0
            // and 2, not at 1. The pattern isn't empty here, so the loop moves forward.
            from = at + m_pattern.size();
        }
    }
    if (!m_matches.isEmpty())
        moveTo(previousStart);
}

QString FindEngine::matchText() const
{
    if (m_matches.isEmpty())
        return appLocalizations().none();
    return QString::number(m_current + 1) + QLatin1Char('/') + QString::number(m_matches.size());
}

void FindEngine::next()
{
    if (!m_matches.isEmpty())
        m_current = (m_current + 1) % int(m_matches.size());
}

void FindEngine::previous()
{
    // The size is added first because % keeps a negative sign: from 0 of 7, (0 - 1 + 7) % 7 gives
    // 6, the last match.
    if (!m_matches.isEmpty())
        m_current = (m_current - 1 + int(m_matches.size())) % int(m_matches.size());
}

void FindEngine::moveTo(int position)
{
    if (m_matches.isEmpty())
        return;
    // Stays when no match starts late enough, so the search wraps to the top: with starts 2 and
    // 10, position 11 selects index 0.
    m_current = 0;
    for (int i = 0; i < m_matches.size(); ++i)
        if (m_matches[i].start >= position) {
            m_current = i;
            return;
        }
}

// ---- controller ----

void FindController::setPattern(const QString &pattern)
{
    if (pattern == m_pattern)
        return;
    m_pattern = pattern;
    m_engine.setPattern(pattern);
    emit resultChanged();
    emit matchMoved();
}

void FindController::setCaseSensitive(bool on)
{
    if (on == m_caseSensitive)
        return;
    m_caseSensitive = on;
    m_engine.setCaseSensitive(on);
    emit resultChanged();
    emit matchMoved();
}

void FindController::setRegex(bool on)
{
    if (on == m_regex)
        return;
    m_regex = on;
    m_engine.setRegex(on);
    emit resultChanged();
    emit matchMoved();
}

int FindController::currentStart() const { return m_engine.current() >= 0 ? m_engine.matches()[m_engine.current()].start : -1; }

int FindController::currentLength() const { return m_engine.current() >= 0 ? m_engine.matches()[m_engine.current()].length : 0; }

void FindController::open()
{
    if (m_active)
        return;
    m_active = true;
    emit activeChanged();
}

// Pattern and matches are kept, so reopening shows the same result.
void FindController::close()
{
    if (!m_active)
        return;
    m_active = false;
    emit activeChanged();
}

void FindController::setText(const QString &text)
{
    m_engine.setText(text);
    emit resultChanged();
}

// Both signals go out even without matches, so a receiver must cope with currentStart -1.
void FindController::next()
{
    m_engine.next();
    emit resultChanged();
    emit matchMoved();
}

void FindController::previous()
{
    m_engine.previous();
    emit resultChanged();
    emit matchMoved();
}
