#pragma once
// The effective address of delay tests: the user's own address when valid,
// else the remote configuration's, else the built-in connectivity check.

#include "models/props.h" // kDefaultTestUrl, the built-in address

#include <QString>

#include <optional>

QString resolveTestUrl(const std::optional<QString> &remoteTestUrl, const std::optional<QString> &userTestUrl = std::nullopt);
