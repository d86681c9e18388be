#pragma once
// Find in the editor: the matches of a pattern in a text (plain or regular
// expression, with or without case), the current match and its "3/7" text.

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class FindEngine {
public:
    struct Match {
        int start = 0;
        int length = 0;
        bool operator==(const Match &) const = default;
    };
    // More matches than this are not listed.
    static constexpr int kMaxMatches = 100000;

    void setText(const QString &text);
    void setPattern(const QString &pattern);
    void setCaseSensitive(bool on);
    void setRegex(bool on);

    const QList<Match> &matches() const { return m_matches; }
    bool hasResult() const { return !m_matches.isEmpty(); }
    // -1 without a result.
    int current() const { return m_current; }
    // "none" (localised) without a result, else "<current from 1>/<count>".
    QString matchText() const;
    void next();
    void previous();
    // The first match that starts at or after the position becomes current.
    void moveTo(int position);

private:
    void search();

    QString m_text;
    QString m_pattern;
    bool m_caseSensitive = false;
    bool m_regex = false;
    QList<Match> m_matches;
    int m_current = -1;
};

// The find bar's controller over one editor's text.
class FindController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(QString pattern READ pattern WRITE setPattern NOTIFY resultChanged)
    Q_PROPERTY(bool caseSensitive READ caseSensitive WRITE setCaseSensitive NOTIFY resultChanged)
    Q_PROPERTY(bool regex READ regex WRITE setRegex NOTIFY resultChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultChanged)
    Q_PROPERTY(QString matchText READ matchText NOTIFY resultChanged)
    Q_PROPERTY(int currentStart READ currentStart NOTIFY resultChanged)
    Q_PROPERTY(int currentLength READ currentLength NOTIFY resultChanged)
public:
    using QObject::QObject;

    bool active() const { return m_active; }
    QString pattern() const { return m_pattern; }
    void setPattern(const QString &pattern);
    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool on);
    bool regex() const { return m_regex; }
    void setRegex(bool on);
    bool hasResult() const { return m_engine.hasResult(); }
    QString matchText() const { return m_engine.matchText(); }
    int currentStart() const;
    int currentLength() const;

    Q_INVOKABLE void open();
    Q_INVOKABLE void close();
    Q_INVOKABLE void setText(const QString &text);
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();

signals:
    void activeChanged();
    void resultChanged();
    // The current match moved by a find action (pattern, options, next,
    // previous), not by an edit of the text: the editor shows it.
    void matchMoved();

private:
    FindEngine m_engine;
    bool m_active = false;
    QString m_pattern;
    bool m_caseSensitive = false;
    bool m_regex = false;
};
