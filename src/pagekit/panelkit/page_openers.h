#pragma once
// Pages of the account centre and the support screens open one another by
// name: the library that builds a page registers its opener when the app
// installs it, and a caller asks for the name without linking that library.
// Names in use: "invite_code", "traffic_detail", "tickets", "knowledge",
// "customer_service", "top_up", "more_links", "orders".

#include <QString>

#include <functional>

class QObject;

namespace PageOpeners {
// context: an item on the navigator the page opens over (the root one when null).
using Opener = std::function<void(QObject *context)>;

// Replaces any opener registered under name; an empty opener removes it.
void registerOpener(const QString &name, Opener opener);
bool has(const QString &name);
// False (and nothing opens) when no opener is registered under name.
bool open(const QString &name, QObject *context);
// Forgets every opener (tests).
void clear();
} // namespace PageOpeners
