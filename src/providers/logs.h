#pragma once
// The in-app log: the newest lines of the application's logger and of the
// core, masked on the way in, and their export to a file the user chooses.

#include "common/background_tasks.h"
#include "foundation/fixed_list.h"
#include "models/runtime.h"
#include "providers/cell.h"

#include <qcoro/qcorotask.h>

// Encodes lines for the export file: each payload masked again, each line in
// the text form of its record, joined by line feeds. Runs anywhere.

// logsProvider: a bounded list of the newest kCapacity lines.
class Logs : public cells::Cell<FixedList<Log>> {
public:
    static constexpr qsizetype kCapacity = 5000;

    explicit Logs(FixedList<Log> first = FixedList<Log>(kCapacity));

    // Appends log with its payload masked; level and time are kept. Dropped
    // when the cell has been disposed.
    void addLog(const Log &log);

    // Encodes a snapshot of the lines on a worker, writes it to a temporary
    // file and offers it through the save dialog (picker()) as
    // "Dravik_<yyyy-MM-dd>.log". The saved file's path, or none when the
    // dialog was cancelled; the temporary file is removed either way. Errors
    // (encoding, writing, saving) reach the caller; the list is unchanged.
    QCoro::Task<std::optional<QString>> exportLogs();
};
