/*
 * Turns requests from the scripts view and its editor into changes of the script list, the script
 * files and the subscription profile. Ids arrive as text, are parsed once, and go to a coroutine
 * (save, leave, delete) or a direct call (apply, remove). The pure decisions sit in ScriptRules,
 * and the page reaches lists, files and dialogs through its own copy of the seams. The coroutines
 * check that the page still exists after a dialog before they touch it again. Results come back as
 * signals and toasts rather than return values.
 */
#include "pages/config/scripts_page.h"
#include "l10n/follow_language.h"

#include "foundation/async.h"
#include "foundation/errors.h"
#include "l10n/l10n.h"
#include "widgets/dialogs.h"

#include <QFile>
#include <QPointer>

namespace {

// Made on first use and returned by reference, so setDefault can replace it in place. A page
// copies the seams when it is constructed, so a later setDefault reaches only pages made
// afterwards.
ScriptsSeams &scriptsDefaultSeams()
{
    static ScriptsSeams seams = ScriptsSeams::defaults();
    return seams;
}

// toLongLong gives 0 for text it cannot parse, so the ok flag is what tells "0" from "". Empty
// text gives no id, which the save path takes as a new script.
std::optional<qint64> scriptIdOf(const QString &text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

QString scriptErrorText(const std::exception &e)
{
    if (const auto *app = dynamic_cast<const AppException *>(&e))
        return app->text();
    return QString::fromUtf8(e.what());
}

} // namespace

// putScript, delScript, putProfile, the two watches and applyProfileDebounce stay empty here. The
// watches and the debounce are tested before use; the three writers are called directly, so they
// must be filled before a page saves, applies or deletes.
ScriptsSeams ScriptsSeams::defaults()
{
    ScriptsSeams seams;
    seams.scripts = []() { return QList<Script>(); };
    seams.profiles = []() { return QList<Profile>(); };
    seams.currentProfileId = []() { return std::optional<qint64>(); };
    seams.readText = [](const Script &script) { return ScriptExt::content(script); };
    seams.writeText = [](const Script &script, const QString &text) { return ScriptExt::save(script, text); };
    seams.removeFile = [](const Script &script) { QFile::remove(ScriptExt::path(script)); };
    seams.askName = [](ScriptsPage *page, QString openedLabel) -> QCoro::Task<std::optional<QString>> {
        const AppLocalizations &t = appLocalizations();
        QVariantMap props{{QStringLiteral("page"), QVariant::fromValue<QObject *>(page)},
                          {QStringLiteral("openedLabel"), openedLabel},
                          {QStringLiteral("title"), t.save()},
                          {QStringLiteral("hintText"), t.pleaseEnterScriptName()}};
        QmlView view(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Config/ScriptNameDialog.qml")), props);
        co_return co_await Dialogs::showCommonDialog<QString>(view);
    };
    seams.ask = [](QString message) -> QCoro::Task<std::optional<bool>> { co_return co_await Dialogs::showMessage(message); };
    seams.toast = [](QString text, bool error) { Dialogs::showNotifier(text, error ? MessageLevel::error : MessageLevel::info); };
    return seams;
}

void ScriptsSeams::setDefault(ScriptsSeams seams) { scriptsDefaultSeams() = std::move(seams); }

ScriptsSeams ScriptsSeams::current() { return scriptsDefaultSeams(); }

// ---- rules ----

QString ScriptRules::newScriptText() { return QStringLiteral("const main = (config) => {\n  return config;\n}"); }

Profile ScriptRules::subscriptionProfile(const QList<Profile> &profiles)
{
    for (const Profile &profile : profiles)
        if (profile.id == Profile::kSubscriptionProfileId)
            return profile;
    // Reached when the list holds no subscription profile. The fallback exists only in memory
    // until a caller passes it to putProfile; it updates itself every 86400 seconds, which is 24
    // hours.
    Profile fallback;
    fallback.id = Profile::kSubscriptionProfileId;
    fallback.autoUpdate = true;
    fallback.autoUpdateDuration = std::chrono::seconds(86400);
    fallback.overwriteType = OverwriteType::standard;
    return fallback;
}

std::optional<qint64> ScriptRules::appliedScriptId(const QList<Profile> &profiles)
{
    const Profile profile = subscriptionProfile(profiles);
    // A script id left in a profile of another overwrite type does not count as applied.
    if (profile.overwriteType != OverwriteType::script)
        return std::nullopt;
    return profile.scriptId;
}

bool ScriptRules::mayLeave(const QString &openTitle, const QString &openText, const QString &title, const QString &text)
{
    // An exact comparison: even one added trailing space counts as a change.
    return openText == text && openTitle == title;
}

// Blankness is judged on the trimmed name, duplicates on the name as typed, so "a" and "a " are
// different labels. The opened script may keep its own label: with scripts a and b and a opened,
// "a" passes and "b" is refused.
QString ScriptRules::nameError(const QString &name, const QString &openedLabel, const QList<Script> &scripts)
{
    const AppLocalizations &t = appLocalizations();
    if (name.trimmed().isEmpty())
        return t.emptyTip(t.name());
    if (name != openedLabel)
        for (const Script &script : scripts)
            if (script.label == name)
                return t.existsTip(t.name());
    return {};
}

// ---- page ----

ScriptsPage::ScriptsPage(QObject *parent) : ScriptsPage(ScriptsSeams::current(), parent) {}

ScriptsPage::ScriptsPage(ScriptsSeams seams, QObject *parent) : QObject(parent), m_seams(std::move(seams))
{
    followLanguage(this);
    // The callbacks hold a guarded pointer instead of this, so a late call after the page is gone
    // does nothing. The returned handles are kept as members because dropping one ends its watch.
    QPointer<ScriptsPage> self(this);
    if (m_seams.watchScripts)
        m_scriptWatch = m_seams.watchScripts([self]() {
            if (self)
                emit self->listChanged();
        });
    if (m_seams.watchProfiles)
        m_profileWatch = m_seams.watchProfiles([self]() {
            if (self)
                emit self->listChanged();
        });
}

QVariantList ScriptsPage::items() const
{
    const std::optional<qint64> applied = ScriptRules::appliedScriptId(m_seams.profiles());
    QVariantList list;
    // Ids go out as text because a QML number is a double and is exact only up to 2^53, while
    // these are 64-bit.
    for (const Script &script : m_seams.scripts())
        list.append(QVariantMap{{QStringLiteral("id"), QString::number(script.id)},
                                {QStringLiteral("label"), script.label},
                                {QStringLiteral("applied"), applied && *applied == script.id}});
    return list;
}

bool ScriptsPage::empty() const { return m_seams.scripts().isEmpty(); }

std::optional<Script> ScriptsPage::scriptOf(std::optional<qint64> id) const
{
    if (!id)
        return std::nullopt;
    return ScriptsExt::get(m_seams.scripts(), *id);
}

void ScriptsPage::select(const QString &id)
{
    const std::optional<qint64> picked = scriptIdOf(id);
    // Picking the selected script again clears it: with 5 selected, "5" leaves none and "7"
    // selects 7. Text that is no number also clears the selection.
    m_selected = m_selected == picked ? std::nullopt : picked;
    emit selectionChanged();
}

bool ScriptsPage::canLeave()
{
    if (!m_selected)
        return true;
    m_selected.reset();
    emit selectionChanged();
    return false;
}

QVariantMap ScriptsPage::editorArgs(const QString &id) const
{
    const std::optional<Script> script = scriptOf(scriptIdOf(id));
    std::optional<QString> text;
    if (script) {
        try {
            text = m_seams.readText(*script);
        } catch (const std::exception &) {
            text.reset();
        }
    }
    // The new-script text stands in when there is no such script, no stored text or a failed read.
    // A text that was read but is empty stays empty.
    return {{QStringLiteral("title"), script ? script->label : QString()},
            {QStringLiteral("content"), text.value_or(ScriptRules::newScriptText())}};
}

QString ScriptsPage::nameError(const QString &name, const QString &openedLabel) const
{
    return ScriptRules::nameError(name, openedLabel, m_seams.scripts());
}

void ScriptsPage::setSaving(bool on)
{
    if (m_saving == on)
        return;
    m_saving = on;
    emit savingChanged();
}

void ScriptsPage::save(const QString &id, const QString &title, const QString &content)
{
    // The task's result is dropped here; the editor learns of success through editorDone.
    fireAndForget(saveTask(scriptIdOf(id), title, content), QStringLiteral("script save"));
}

// The arguments are taken by value because the coroutine outlives the call that started it, and
// references would dangle once it suspends on a dialog.
QCoro::Task<bool> ScriptsPage::saveTask(std::optional<qint64> id, QString title, QString content)
{
    // The flag stays on while the dialogs are open, so a second save request is turned away
    // instead of opening another dialog.
    if (m_saving)
        co_return false;
    setSaving(true);
    QPointer<ScriptsPage> self(this);
    const std::optional<Script> opened = scriptOf(id);
    const QString openedLabel = opened ? opened->label : QString();
    QString label = title;
    const AppLocalizations &t = appLocalizations();

    // Names first: a refused save leaves the file and the list as they were.
    if (label.trimmed().isEmpty()) {
        const std::optional<QString> name = co_await m_seams.askName(this, openedLabel);
        // The page may have been destroyed while the dialog was open, so no member may be touched
        // before this test.
        if (!self)
            co_return false;
        if (!name || name->trimmed().isEmpty()) {
            setSaving(false);
            co_return false;
        }
        label = *name;
    }
    // Checked here whether the name came from the editor or the dialog. The label is not blank by
    // now, so an error can only mean a duplicate, which is why the message is fixed.
    if (label != openedLabel && !ScriptRules::nameError(label, openedLabel, m_seams.scripts()).isEmpty()) {
        co_await m_seams.ask(t.existsTip(t.name()));
        if (self)
            setSaving(false);
        co_return false;
    }
    // An id that is no longer in the list is treated like a new script and gets a fresh record.
    Script record = opened ? *opened : Script::create(label);
    record.label = label;
    try {
        // The file is written before the list is touched, so a failed write leaves the list
        // unchanged. The returned record replaces the local one because it carries the save time.
        record = m_seams.writeText(record, content);
    } catch (const std::exception &e) {
        m_seams.toast(t.scriptSaveFailed(scriptErrorText(e)), true);
        setSaving(false);
        co_return false;
    }
    m_seams.putScript(record);
    setSaving(false);
    emit editorDone();
    co_return true;
}

void ScriptsPage::askLeave(const QString &id, const QString &title, const QString &content)
{
    // The lambda captures nothing and takes all it needs as parameters: those are copied into the
    // coroutine's frame, while captures would die with the lambda object when askLeave returns.
    auto asking = [](QPointer<ScriptsPage> self, QString id, QString title, QString content) -> QCoro::Task<> {
        const std::optional<bool> answer = co_await self->m_seams.ask(appLocalizations().saveChanges());
        if (!self)
            co_return;
        if (!answer) {
            emit self->popAnswered(false);
            co_return;
        }
        if (!*answer) {
            emit self->popAnswered(true);
            co_return;
        }
        // The editor is told to stay first, then the save runs. It closes on editorDone, so a
        // refused or failed save leaves it open with its text.
        emit self->popAnswered(false);
        self->save(id, title, content);
    };
    fireAndForget(asking(QPointer<ScriptsPage>(this), id, title, content), QStringLiteral("script leave"));
}

void ScriptsPage::reapplyWhenCurrent()
{
    const std::optional<qint64> current = m_seams.currentProfileId();
    // Only a change to the profile in use needs a new setup; for another current profile, storing
    // it is enough.
    if (current && *current == Profile::kSubscriptionProfileId && m_seams.applyProfileDebounce)
        m_seams.applyProfileDebounce();
}

void ScriptsPage::applyTo(const QString &id)
{
    if (const std::optional<qint64> scriptId = scriptIdOf(id))
        apply(*scriptId);
}

void ScriptsPage::apply(qint64 id)
{
    const AppLocalizations &t = appLocalizations();
    try {
        Profile profile = ScriptRules::subscriptionProfile(m_seams.profiles());
        profile.overwriteType = OverwriteType::script;
        profile.scriptId = id;
        m_seams.putProfile(profile);
        reapplyWhenCurrent();
    } catch (const std::exception &e) {
        m_seams.toast(t.applyScriptFailed(scriptErrorText(e)), false);
        return;
    }
    m_seams.toast(t.scriptAppliedToSubscription(), false);
    // Announced here as well as by the profile watch, which may not be set, since the applied
    // marks in items depend on the profile.
    emit listChanged();
}

void ScriptsPage::removeApplication() { remove(); }

void ScriptsPage::remove()
{
    const AppLocalizations &t = appLocalizations();
    try {
        Profile profile = ScriptRules::subscriptionProfile(m_seams.profiles());
        // With no script applied this ends silently: nothing is stored, toasted or announced.
        if (profile.overwriteType != OverwriteType::script)
            return;
        profile.overwriteType = OverwriteType::standard;
        profile.scriptId.reset();
        m_seams.putProfile(profile);
        reapplyWhenCurrent();
    } catch (const std::exception &e) {
        m_seams.toast(t.removeScriptFailed(scriptErrorText(e)), false);
        return;
    }
    m_seams.toast(t.scriptRemovedFromSubscription(), false);
    emit listChanged();
}

void ScriptsPage::deleteScript(const QString &id)
{
    if (const std::optional<qint64> scriptId = scriptIdOf(id))
        fireAndForget(deleteTask(*scriptId), QStringLiteral("script delete"));
}

QCoro::Task<> ScriptsPage::deleteTask(qint64 id)
{
    const AppLocalizations &t = appLocalizations();
    QPointer<ScriptsPage> self(this);
    const std::optional<bool> answer = co_await m_seams.ask(t.deleteTip(t.script()));
    if (!self || !answer || !*answer)
        co_return;
    // Looked up after the answer, so the list is current, and before delScript, because removing
    // the file needs the record.
    const std::optional<Script> script = scriptOf(id);
    // The subscription profile never keeps naming a script that is gone.
    const std::optional<qint64> applied = ScriptRules::appliedScriptId(m_seams.profiles());
    if (applied && *applied == id) {
        Profile profile = ScriptRules::subscriptionProfile(m_seams.profiles());
        profile.overwriteType = OverwriteType::standard;
        profile.scriptId.reset();
        try {
            m_seams.putProfile(profile);
            reapplyWhenCurrent();
        } catch (const std::exception &e) {
            m_seams.toast(t.removeScriptFailed(scriptErrorText(e)), false);
            // The script is still in the list and its file untouched at this point, so a profile
            // that could not be changed does not end up naming a missing script.
            co_return;
        }
    }
    m_seams.delScript(id);
    // An empty selection compares unequal to any id, so this clears only a selection of the
    // deleted script.
    if (m_selected == id) {
        m_selected.reset();
        emit selectionChanged();
    }
    if (script)
        m_seams.removeFile(*script);
    emit listChanged();
}
