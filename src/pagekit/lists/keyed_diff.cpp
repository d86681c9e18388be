#include "pagekit/lists/keyed_diff.h"

#include <QHash>

#include <algorithm>
#include <vector>

KeyedDiffResult keyedDiff(const QList<KeyedEntry> &current, const QStringList &newKeys)
{
    KeyedDiffResult out;
    const qsizetype n = newKeys.size();
    QHash<QString, int> newIndex;
    newIndex.reserve(n);
    for (int i = 0; i < n; ++i)
        newIndex.insert(newKeys[i], i);

    // For each new key: its current row, and the run of gone rows that stood
    // just above that row (they move with it).
    std::vector<int> currentOf(size_t(n), -1);
    std::vector<std::pair<int, int>> goneBefore(size_t(n), {0, 0}); // [begin, end) in gone
    std::vector<int> gone;
    int runStart = 0;
    for (int j = 0; j < current.size(); ++j) {
        const KeyedEntry &entry = current[j];
        const auto found = newIndex.constFind(entry.key);
        if (found == newIndex.cend()) {
            if (!entry.removing)
                out.exits.append(entry.key);
            gone.push_back(j);
            continue;
        }
        currentOf[size_t(*found)] = j;
        goneBefore[size_t(*found)] = {runStart, int(gone.size())};
        runStart = int(gone.size());
    }

    auto appendGone = [&](int begin, int end) {
        for (int g = begin; g < end; ++g) {
            KeyedEntry entry = current[gone[size_t(g)]];
            if (!entry.removing) {
                entry.removing = true;
                entry.animating = true;
            }
            out.entries.append(entry);
            out.sources.append(gone[size_t(g)]);
        }
    };

    out.entries.reserve(current.size() + n);
    out.sources.reserve(current.size() + n);
    for (int i = 0; i < n; ++i) {
        const int from = currentOf[size_t(i)];
        if (from < 0) {
            out.entries.append(KeyedEntry{newKeys[i], false, true});
            out.sources.append(-1);
            out.enters.append(newKeys[i]);
            continue;
        }
        appendGone(goneBefore[size_t(i)].first, goneBefore[size_t(i)].second);
        KeyedEntry entry = current[from];
        if (entry.removing) {
            entry.removing = false;
            if (entry.animating)
                out.enters.append(entry.key);
        }
        out.entries.append(entry);
        out.sources.append(from);
    }
    appendGone(runStart, int(gone.size()));
    return out;
}

namespace {

// Marks, by new index, the current rows of one longest increasing run of
// new indices (in current order): those rows keep their place.
std::vector<char> keptInPlace(const std::vector<int> &targetOf, size_t targetCount)
{
    std::vector<char> kept(targetCount, 0);
    std::vector<int> tails;              // current index ending the best run of each length
    std::vector<int> before(targetOf.size(), -1);
    for (int j = 0; j < int(targetOf.size()); ++j) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), targetOf[size_t(j)],
                                         [&](int row, int target) { return targetOf[size_t(row)] < target; });
        if (at != tails.begin())
            before[size_t(j)] = *(at - 1);
        if (at == tails.end())
            tails.push_back(j);
        else
            *at = j;
    }
    for (int j = tails.empty() ? -1 : tails.back(); j >= 0; j = before[size_t(j)])
        kept[size_t(targetOf[size_t(j)])] = 1;
    return kept;
}

} // namespace

QList<KeyedStep> keyedSteps(const QList<int> &sources, int currentCount)
{
    QList<KeyedStep> steps;
    const int total = int(sources.size());
    std::vector<int> targetOf(size_t(currentCount), -1);
    for (int i = 0; i < total; ++i)
        if (sources[i] >= 0)
            targetOf[size_t(sources[i])] = i;
    const std::vector<char> kept = keptInPlace(targetOf, size_t(total));

    // The rows as they stand after each move (by new index) and where each is.
    std::vector<int> order = targetOf;
    std::vector<int> at(size_t(total), -1);
    for (int j = 0; j < currentCount; ++j)
        at[size_t(order[size_t(j)])] = j;

    // Every moved row goes just below the row that comes before it in the new
    // order (or to the top); once there it stays below it, so in the end every
    // row follows its predecessor.
    int previous = -1;
    for (int i = 0; i < total;) {
        if (sources[i] < 0) {
            ++i;
            continue;
        }
        if (kept[size_t(i)]) {
            previous = i;
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < total && sources[end] >= 0 && !kept[size_t(end)] && at[size_t(end)] == at[size_t(end - 1)] + 1)
            ++end;
        const int first = at[size_t(i)];
        const int count = end - i;
        const int to = previous >= 0 ? at[size_t(previous)] + 1 : 0;
        if (to != first) {
            steps.append(KeyedStep{KeyedStep::Move, first, count, to});
            int lo, hi;
            if (to < first) {
                std::rotate(order.begin() + to, order.begin() + first, order.begin() + first + count);
                lo = to;
                hi = first + count;
            } else {
                std::rotate(order.begin() + first, order.begin() + first + count, order.begin() + to);
                lo = first;
                hi = to;
            }
            for (int p = lo; p < hi; ++p)
                at[size_t(order[size_t(p)])] = p;
        }
        previous = end - 1;
        i = end;
    }
    // The kept rows are now in the new order: new rows go in by runs.
    for (int i = 0; i < total;) {
        if (sources[i] >= 0) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < total && sources[end] < 0)
            ++end;
        steps.append(KeyedStep{KeyedStep::Insert, i, end - i, 0});
        i = end;
    }
    return steps;
}
