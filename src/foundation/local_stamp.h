#pragma once
// The local time stamp of log lines, "yyyy-MM-dd HH:mm:ss", for a time in
// milliseconds since the epoch. Turning a time into local time asks the C
// library, which looks at the time-zone file each time; log lines come by
// the thousand per second, so the text of the current minute is kept, only
// the seconds are written, and the lines of one second share one text. The
// kept minute is made again for another minute and when the TZ variable
// changes (seen from the next second on, or at once after
// localStampZoneChanged); a change of the system's zone file shows from the
// next minute on. A minute whose offset changes within it is never kept. The
// text is the one DateTime::toString gives.

#include <QString>
#include <QtGlobal>

QString localStampText(qint64 msSinceEpoch);

// Tells the stamps that the process changed its TZ variable, so the next
// stamp is made for the new zone even within the same second.
void localStampZoneChanged();
