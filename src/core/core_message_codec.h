#pragma once
// Reading one message of the core. The bytes must be UTF-8 JSON nested at
// most kMaxCoreMessageDepth deep; they are read into a value without
// recursion and without copying its texts twice, so a hostile or huge message
// costs neither the stack nor a second copy. The value is then taken apart
// (moved) into a call of the core or a response. Safe on any thread.

#include "core/core_event_manager.h"
#include "core/core_method.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QVarLengthArray>

#include <variant>

// The deepest nesting of lists and objects a core message may have; the
// message itself is level 1.
inline constexpr int kMaxCoreMessageDepth = 512;

// The value of one message. Throws CoreMessageFormatError when the bytes are
// not UTF-8, not JSON (the error names the byte position, never the text) or
// nested deeper than kMaxCoreMessageDepth; nothing walks such a message.
// The value is held at its own size: every text in a buffer of its exact
// length and, in a message of 64 KiB or more, every list made at its final
// size (a list of 1024 items or more with 1/64 room to spare, so a few items
// can be added to it without copying it whole). Only the rare message the
// library's reader reads again has lists grown by doubling.
Json parseCoreMessage(QByteArrayView bytes);

// A callback of the core with its events already read. A callback made only
// of log lines is read straight into their records (`logs`, stamped when
// read); any other keeps its events as sent (`events`). One of the two is
// empty, so the order of the events is kept either way.
struct DecodedCoreCall {
    CoreMethod method = CoreMethod::message;
    QList<CoreEvent> events;
    QVarLengthArray<Log, 1> logs;
};
using DecodedCoreMessage = std::variant<DecodedCoreCall, CoreMethodResponse>;

// Reads the message as a callback made only of log lines, appending its
// records (stamped now) to `logs`. False, with `logs` as it was, for any other
// message, which decodeCoreMessage then reads the general way.
bool readCoreLogCallback(QByteArrayView bytes, QVarLengthArray<Log, 1> &logs);

// Reads a message and tells a callback (an object with "method") from a
// response. Throws CoreMessageFormatError as parseCoreMessage does, for a
// value that is not an object, and for an unknown method name.
DecodedCoreMessage decodeCoreMessage(QByteArrayView bytes);
