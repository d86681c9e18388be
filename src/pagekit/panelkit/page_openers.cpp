/*
 * Keeps one process-wide table from page name to opener, which registration changes and open()
 * reads.
 */
#include "pagekit/panelkit/page_openers.h"

#include "foundation/logging.h"

#include <QHash>

namespace {

QHash<QString, PageOpeners::Opener> &openers()
{
    // Built on first use, so a registration made during another file's static initialisation still
    // finds a ready table.
    static QHash<QString, PageOpeners::Opener> table;
    return table;
}

} // namespace

namespace PageOpeners {

void registerOpener(const QString &name, Opener opener)
{
    if (opener)
        openers().insert(name, std::move(opener));
    else
        openers().remove(name);
}

bool has(const QString &name) { return openers().contains(name); }

bool open(const QString &name, QObject *context)
{
    const auto it = openers().constFind(name);
    if (it == openers().constEnd()) {
        // The log line names the page, since the caller gets only false.
        commonPrint().log(QStringLiteral("no page registered as ") + name);
        return false;
    }
    // A copy: the opener may register or remove openers while it runs.
    const Opener opener = it.value();
    opener(context);
    return true;
}

void clear() { openers().clear(); }

} // namespace PageOpeners
