/*
 * Merges the shown rows with a new key list in two passes. The first walks the old rows, indexes
 * them by key and collects each run of gone rows under the kept key that follows it; the second
 * walks the new keys and puts each run back just before its key. Shown A B C with new keys C A
 * gives B C A, with B leaving.
 */
#include "features/keyed_diff.h"

#include <QHash>
#include <QSet>

KeyedDiffResult keyedDiff(const QList<KeyedEntry> &current, const QStringList &newKeys)
{
    KeyedDiffResult out;
    const QSet<QString> keep(newKeys.begin(), newKeys.end());
    QHash<QString, KeyedEntry> byKey;
    byKey.reserve(current.size());
    QHash<QString, QList<KeyedEntry>> goneBefore; // gone rows attached to the key that followed them
    QList<KeyedEntry> run;
    for (const KeyedEntry &entry : current) {
        byKey.insert(entry.key, entry);
        if (!keep.contains(entry.key)) {
            KeyedEntry gone = entry;
            // A row already leaving is carried on unchanged and not reported again, so its exit is
            // not restarted.
            if (!gone.removing) {
                gone.removing = true;
                gone.animating = true;
                out.exits.append(gone.key);
            }
            run.append(gone);
            continue;
        }
        if (!run.isEmpty()) {
            goneBefore.insert(entry.key, run);
            run.clear();
        }
    }
    out.entries.reserve(current.size() + newKeys.size());
    for (const QString &key : newKeys) {
        const auto attached = goneBefore.constFind(key);
        if (attached != goneBefore.cend())
            out.entries.append(*attached);
        const auto found = byKey.constFind(key);
        if (found == byKey.cend()) {
            out.entries.append(KeyedEntry{key, false, true});
            out.enters.append(key);
            continue;
        }
        KeyedEntry entry = *found;
        if (entry.removing) {
            entry.removing = false;
            if (entry.animating)
                out.enters.append(key);
        }
        out.entries.append(entry);
    }
    out.entries.append(run);
    return out;
}
