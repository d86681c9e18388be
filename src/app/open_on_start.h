#pragma once
// --open=PAGE[:STEP]: once the window shows, opens a settings page the way
// its row opens it (a side sheet of 400 on the desktop, a pushed page in the
// narrow view) and may take one step on it, so a script can save pictures of
// the real pages. Pages: config, network, dns, on-demand. Steps: "ports"
// (config: the ports dialog), "ports-submit" (that dialog's submit),
// "select" (on-demand: the first row's check), "authorize" (on-demand: the
// permission button). "page:NAME" opens the page registered under NAME in
// PageOpeners, through the same opener its entry on the account page uses.

#include <QString>

#include <optional>
#include <QUrl>

struct OpenOnStart {
    QUrl page;
    QString step;
    // Set for "page:NAME": the PageOpeners name; page and step stay empty.
    QString opener;
};

// None for a name this switch does not know.
std::optional<OpenOnStart> parseOpenOnStart(const QString &value);

// Schedules the opening after delayMs on the root navigator.
void scheduleOpenOnStart(const OpenOnStart &open, int delayMs);
