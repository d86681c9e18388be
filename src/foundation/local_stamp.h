#pragma once
// The local time stamp of log lines, "yyyy-MM-dd HH:mm:ss", for a time in
// milliseconds since the epoch. Turning a time into local time asks the C
// library, which looks at the time-zone file each time; log lines come by
// the thousand per second, so the text of the current minute is kept and
// only the seconds are written per call. The kept minute is made again for
// another minute and when the TZ variable changes (a change of the system's
// zone file shows from the next minute on). A minute whose offset changes
// within it is never kept. The text is the one DateTime::toString gives.

#include <QString>
#include <QtGlobal>

QString localStampText(qint64 msSinceEpoch);
