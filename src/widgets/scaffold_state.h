#pragma once
// The state of a page scaffold (CommonScaffold.qml): search mode, the loading
// bar, the floating button's extended flag and the keyword chips.
//
// Search mode is on while a search is configured and its query is not none
// (an empty query counts as on). Ending it (back, the close button on an
// empty field, handleExitSearching) clears the text first, so the page's
// search handler hears "".
//
// Pages inside a scaffold reach it with CommonScaffoldState::of(item) (C++)
// or Scaffolds.of(item) (QML), e.g. to add a keyword filter.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQuickItem;

class CommonScaffoldState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Whether the page configured a search at all.
    Q_PROPERTY(bool searchEnabled READ searchEnabled WRITE setSearchEnabled NOTIFY searchChanged)
    // Whether the bar offers its own search button.
    Q_PROPERTY(bool autoAddSearch READ autoAddSearch WRITE setAutoAddSearch NOTIFY searchChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool fabExtended READ fabExtended NOTIFY fabExtendedChanged)
    Q_PROPERTY(QStringList keywords READ keywords NOTIFY keywordsChanged)
    // The scaffold item this state belongs to (for of()).
    Q_PROPERTY(QQuickItem *scaffold READ scaffold WRITE setScaffold NOTIFY scaffoldChanged)
public:
    explicit CommonScaffoldState(QObject *parent = nullptr);
    ~CommonScaffoldState() override;

    // The state of the nearest scaffold around item, or null.
    static CommonScaffoldState *of(QObject *item);

    bool searchEnabled() const { return m_searchEnabled; }
    void setSearchEnabled(bool enabled);
    bool autoAddSearch() const { return m_autoAddSearch; }
    void setAutoAddSearch(bool on);
    bool searching() const { return m_searchEnabled && m_query.has_value(); }
    QString searchText() const { return m_text; }
    bool loading() const { return m_loading; }
    void setLoading(bool loading);
    bool fabExtended() const { return m_fabExtended; }
    QStringList keywords() const { return m_keywords; }
    QQuickItem *scaffold() const { return m_scaffold; }
    void setScaffold(QQuickItem *item);

    // The search button: query "" (search mode on).
    Q_INVOKABLE void startSearch();
    // The field's text changed (the page hears every change).
    Q_INVOKABLE void setSearchText(const QString &text);
    // The close button: clears a non-empty field and returns false; on an
    // empty field returns true (the caller then pops, which ends search).
    Q_INVOKABLE bool clearPressed();
    // Ends search mode: clears the field, then the query becomes none.
    Q_INVOKABLE void handleExitSearching();
    // Appends a keyword unless an equal one is there.
    Q_INVOKABLE void addKeyword(const QString &keyword);
    Q_INVOKABLE void removeKeyword(const QString &keyword);
    // A user scroll: toward the end collapses the floating button, toward
    // the start extends it.
    Q_INVOKABLE void userScrolled(bool towardEnd);

signals:
    void searchChanged();
    void searchTextChanged();
    void loadingChanged();
    void fabExtendedChanged();
    void keywordsChanged();
    void scaffoldChanged();
    // The page's search handler: called with the whole text on each change.
    void search(const QString &text);

private:
    bool m_searchEnabled = false;
    bool m_autoAddSearch = true;
    std::optional<QString> m_query;
    QString m_text;
    bool m_loading = false;
    bool m_fabExtended = true;
    QStringList m_keywords;
    QPointer<QQuickItem> m_scaffold;
};

// QML access to the nearest scaffold ("Scaffolds" singleton).
class Scaffolds : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE CommonScaffoldState *of(QObject *item) const { return CommonScaffoldState::of(item); }
};
