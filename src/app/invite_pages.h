#pragma once
// The account centre's invite page and traffic detail page, opened by name
// ("invite_code", "traffic_detail") through PageOpeners.

#include <QString>

#include <functional>

class AppContext;

void installInvitePages(AppContext &context);

// The save dialog of the platform's picker: given the proposed path (the
// file name in the user's download folder), the chosen path or "" when
// cancelled. A run may replace the file dialog (the in-process tests answer
// it as a user would); an empty function restores it.
using SaveLocationChooser = std::function<QString(const QString &proposedPath)>;
void setSaveLocationChooser(SaveLocationChooser chooser);
