// The web-engine plugin: the only code of ours that links Qt WebEngine.
// Loading it registers the custom schemes (the engine accepts them only
// before its first profile).

#include "pagekit/webgate/web_engine_host.h"

#include <QQuickWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace {

constexpr auto kCrispScheme = "crisp";

// Resources of the "crisp" scheme: the chat asks for none we serve.
class CrispSchemeHandler final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override { job->fail(QWebEngineUrlRequestJob::UrlNotFound); }
};

bool schemeKnown(const char *name) { return QWebEngineUrlScheme::schemeByName(name).name() == name; }

} // namespace

class DravikWebEnginePlugin final : public QObject, public WebEngineHost {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DravikWebEngineHost_iid)
    Q_INTERFACES(WebEngineHost)
public:
    DravikWebEnginePlugin()
    {
        // The Crisp chat declares its own resource scheme, known before any profile.
        if (!schemeKnown(kCrispScheme)) {
            QWebEngineUrlScheme crisp(kCrispScheme);
            crisp.setFlags(QWebEngineUrlScheme::SecureScheme);
            QWebEngineUrlScheme::registerScheme(crisp);
        }
    }

    QObject *createProfile(const WebProfileSetup &setup, QObject *parent) override
    {
        // No storage name: off the record.
        auto *profile = new QQuickWebEngineProfile(parent);
        profile->setOffTheRecord(true);
        if (setup.crispScheme && schemeKnown(kCrispScheme))
            profile->installUrlSchemeHandler(kCrispScheme, new CrispSchemeHandler(profile));
        if (!setup.userAgent.isEmpty())
            profile->setHttpUserAgent(setup.userAgent);
        return profile;
    }

    QStringList addDocumentScripts(QObject *profile, const QList<WebDocumentScript> &scripts) override
    {
        QStringList failed;
        QObject *collection = profile ? profile->property("userScripts").value<QObject *>() : nullptr;
        for (const WebDocumentScript &source : scripts) {
            QWebEngineScript script;
            script.setName(source.name);
            script.setSourceCode(source.source);
            script.setInjectionPoint(QWebEngineScript::DocumentCreation);
            script.setWorldId(QWebEngineScript::MainWorld);
            script.setRunsOnSubFrames(false);
            if (!collection || !QMetaObject::invokeMethod(collection, "insert", Q_ARG(QWebEngineScript, script)))
                failed.append(source.name);
        }
        return failed;
    }

    QStringList registeredSchemes() const override
    {
        return schemeKnown(kCrispScheme) ? QStringList{QString::fromLatin1(kCrispScheme)} : QStringList{};
    }
};

#include "web_engine_plugin.moc"
