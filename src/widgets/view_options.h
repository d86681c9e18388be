#pragma once
// Switches of the app that choose what the window shows, for people and for
// scripts that save pictures of the pages:
//   --screenshot=PATH   save the window as PNG once it has settled, then quit
//   --page=LABEL        the page to show: "home", "login" or a page of the
//                       home page (e.g. "plans"); tools/view-gallery takes
//                       its own pages here
//   --theme=MODE        light, dark or system
//   --width=N, --height=N   the window's size
//   --lang=NAME         the language, e.g. zh_CN
//   --reduced-motion    durations 0 and no entrances
//   --open=PAGE[:STEP]  once the window shows, opens a settings page as its
//                       row opens it (config, network, dns, on-demand) and
//                       optionally takes one step on it (see open_on_start.h)
//   --steps=S,S,...     before the picture, act as a user would: "tap:NAME"
//                       (the visible item of that object name), "hold:NAME"
//                       (a long press), "key:TEXT" (typed into the focused
//                       field), "back", "size:WIDTH", "wait:MS"

#include "models/settings_enums.h"

#include <QString>
#include <QStringList>

#include <optional>

struct ViewOptions {
    QString screenshot;
    QString page = QStringLiteral("home");
    std::optional<ThemeMode> theme;
    int width = 1000;
    int height = 760;
    QString language;
    bool reducedMotion = false;
    QString open;
    QStringList steps;
    // Switches that were given but not understood, as given.
    QStringList rejected;
};

ViewOptions parseViewOptions(const QStringList &arguments);
