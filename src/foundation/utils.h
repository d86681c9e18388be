#pragma once
// Small shared helpers on texts, numbers, dates, collections, loosely typed
// JSON, versions, files and network interfaces. Each group is named after the
// type it acts on (StringExtension, NumExt, ...); the rest live in Utils.

#include "foundation/logging.h"
#include "foundation/pending_shims.h"

#include <QString>

#include <exception>

// The tolerant reading of one stored block: the result of decode, or, when
// decode fails in any way, one warning "Discarded damaged <label> and restored
// defaults: <error>" and the result of restore.
template <typename Decode, typename Restore>
auto decodeOrRestoreDefault(const QString &label, Decode &&decode, Restore &&restore) -> decltype(decode())
{
    try {
        return decode();
    } catch (...) {
        commonPrint().log(QStringLiteral("Discarded damaged ") + label + QStringLiteral(" and restored defaults: ")
                              + shim::compactError(std::current_exception()),
                          LogLevel::warning);
    }
    return restore();
}
