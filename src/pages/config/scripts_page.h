#pragma once
// The override scripts page: the script cards, one selected script, the
// editor's save and leave rules, and applying a script to the subscription
// profile (id 999999). Everything it reads or writes goes through
// ScriptsSeams, which start-up fills from the run's cells and tests fake.

#include "models/profile.h"
#include "models/script.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ScriptsPage;

struct ScriptsSeams {
    std::function<QList<Script>()> scripts;
    // Calls back on every change of the list; the handle ends the watch.
    std::function<std::shared_ptr<void>(std::function<void()>)> watchScripts;
    std::function<void(Script)> putScript;
    std::function<void(qint64)> delScript;
    std::function<QList<Profile>()> profiles;
    std::function<std::shared_ptr<void>(std::function<void()>)> watchProfiles;
    std::function<void(Profile)> putProfile;
    std::function<std::optional<qint64>()> currentProfileId;
    // The forced, debounced setup of the current profile.
    std::function<void()> applyProfileDebounce;
    // The script's text: read (none without a file), written (a copy with the
    // save time; throws on failure) and removed.
    std::function<std::optional<QString>(const Script &)> readText;
    std::function<Script(const Script &, const QString &)> writeText;
    std::function<void(const Script &)> removeFile;
    // The name dialog (none when cancelled), a question (true: confirmed,
    // false: cancelled, none: dismissed) and a toast.
    std::function<QCoro::Task<std::optional<QString>>(ScriptsPage *page, QString openedLabel)> askName;
    std::function<QCoro::Task<std::optional<bool>>(QString message)> ask;
    std::function<void(QString text, bool error)> toast;

    // Script files through ScriptExt and the kit's dialogs; no lists.
    static ScriptsSeams defaults();
    static void setDefault(ScriptsSeams seams);
    static ScriptsSeams current();
};

namespace ScriptRules {
// The text of a new script.
QString newScriptText();
// The subscription profile of the list, or the default one.
Profile subscriptionProfile(const QList<Profile> &profiles);
// The id of the script the subscription profile uses.
std::optional<qint64> appliedScriptId(const QList<Profile> &profiles);
// Whether the editor may close without asking.
bool mayLeave(const QString &openTitle, const QString &openText, const QString &title, const QString &text);
// The name dialog's check: "" when fine.
QString nameError(const QString &name, const QString &openedLabel, const QList<Script> &scripts);
} // namespace ScriptRules

class ScriptsPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // [{id (text), label, applied}] in stored order.
    Q_PROPERTY(QVariantList items READ items NOTIFY listChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY listChanged)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectionChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
public:
    explicit ScriptsPage(QObject *parent = nullptr);
    ScriptsPage(ScriptsSeams seams, QObject *parent = nullptr);

    QVariantList items() const;
    bool empty() const;
    QString selectedId() const { return m_selected ? QString::number(*m_selected) : QString(); }
    bool saving() const { return m_saving; }

    Q_INVOKABLE void select(const QString &id);
    // A back request: clears a selection and answers false; true: leave.
    Q_INVOKABLE bool canLeave();
    // {title, content} for the editor of that script ("" for a new one).
    Q_INVOKABLE QVariantMap editorArgs(const QString &id) const;
    Q_INVOKABLE bool mayLeave(const QString &openTitle, const QString &openText, const QString &title, const QString &text) const
    {
        return ScriptRules::mayLeave(openTitle, openText, title, text);
    }
    Q_INVOKABLE QString nameError(const QString &name, const QString &openedLabel) const;
    // The save of an editor; editorDone(true) when stored.
    Q_INVOKABLE void save(const QString &id, const QString &title, const QString &content);
    // The leave question of a changed editor: popAnswered(true) leaves
    // without saving, a confirmation saves (the save closes the editor) and
    // a dismissal keeps the editor.
    Q_INVOKABLE void askLeave(const QString &id, const QString &title, const QString &content);
    Q_INVOKABLE void applyTo(const QString &id);
    Q_INVOKABLE void removeApplication();
    Q_INVOKABLE void deleteScript(const QString &id);

    QCoro::Task<bool> saveTask(std::optional<qint64> id, QString title, QString content);
    QCoro::Task<> deleteTask(qint64 id);
    void apply(qint64 id);
    void remove();

signals:
    void listChanged();
    void selectionChanged();
    void savingChanged();
    // A save stored the script: its editor closes.
    void editorDone();
    void popAnswered(bool leave);

private:
    std::optional<Script> scriptOf(std::optional<qint64> id) const;
    void setSaving(bool on);
    void reapplyWhenCurrent();

    ScriptsSeams m_seams;
    std::shared_ptr<void> m_scriptWatch;
    std::shared_ptr<void> m_profileWatch;
    std::optional<qint64> m_selected;
    bool m_saving = false;
};
