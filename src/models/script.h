#pragma once
// Override scripts: the record (id, label, last save time) and the file that
// holds the script's text ("scripts/<id>.js" under the home directory).

#include "foundation/date_time.h"
#include "models/record.h"

#include <optional>

struct Script {
    qint64 id = 0;
    QString label;
    DateTime lastUpdateTime;

    static constexpr auto fields()
    {
        using R = Script;
        return std::tuple{
            rec::field("id", &R::id),
            rec::field("label", &R::label),
            rec::field("lastUpdateTime", &R::lastUpdateTime),
        };
    }
    DRAVIK_RECORD(Script)
    DRAVIK_RECORD_WRITER(Script)

    // A new record: a fresh Snowflake id, the label and the current local time. No file is written.
    static Script create(const QString &label);
};

namespace ScriptExt {

// The path of the script's file.
QString path(const Script &script);
// The whole text of the file; none when it does not exist. Other read errors throw MessageException.
std::optional<QString> content(const Script &script);
// Replaces the file's content (creating it and its folders when missing, through
// a temporary file renamed into place) and gives a copy whose lastUpdateTime is
// the time after the write. A write error throws MessageException.
Script save(const Script &script, const QString &text);

} // namespace ScriptExt

namespace ScriptsExt {
std::optional<Script> get(const QList<Script> &scripts, qint64 id);
} // namespace ScriptsExt
