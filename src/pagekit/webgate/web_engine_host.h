#pragma once
// What the web-engine plugin offers the app. The app never links Qt WebEngine:
// the plugin does, and it is loaded through webgate::host() the first time a
// web page is about to be shown. Only Qt Core types cross this interface.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtPlugin>

// A script run at document creation in the main world of the main frame.
struct WebDocumentScript {
    QString name;
    QString source;
};

// The off-the-record profile of a web view.
struct WebProfileSetup {
    // Serve the custom "crisp" scheme (the scheme answers no request).
    bool crispScheme = false;
    // Empty: the engine's own user agent.
    QString userAgent;
};

class WebEngineHost {
public:
    virtual ~WebEngineHost() = default;
    // A web view profile for QML (a QQuickWebEngineProfile), owned by parent.
    virtual QObject *createProfile(const WebProfileSetup &setup, QObject *parent) = 0;
    // Adds the scripts to the profile's user scripts; returns the names of
    // those that could not be added.
    virtual QStringList addDocumentScripts(QObject *profile, const QList<WebDocumentScript> &scripts) = 0;
    // The custom schemes this host registered with the engine on loading.
    virtual QStringList registeredSchemes() const = 0;
};

#define DravikWebEngineHost_iid "org.dravik.WebEngineHost/1"
Q_DECLARE_INTERFACE(WebEngineHost, DravikWebEngineHost_iid)
