#pragma once
// Toasts shown from below the views. The view layer registers the sink at
// start-up; without one a toast is only logged.

#include "enums/enums.h"

#include <QString>

#include <functional>

using ToastSink = std::function<void(MessageLevel level, const QString &text)>;

// Replaces the process-wide sink (nullptr: none).
void setToastSink(ToastSink sink);
// Shows text through the sink, or logs it when none is registered.
void showToast(MessageLevel level, const QString &text);
