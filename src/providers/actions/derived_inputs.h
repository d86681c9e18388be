#pragma once
// Connects the actions' derived inputs to the derived cells.

#include "providers/actions/action_env.h"

#include <memory>

struct DerivedCells;
class NetworkDetection;

// Every derived value of inputs read from derived (which must outlive the
// actions); the IP-check test from detection when one is given. The other
// inputs (landing store, authorisation, secret, versions) are left as they are.
void connectDerivedInputs(ActionInputs &inputs, DerivedCells &derived, std::shared_ptr<NetworkDetection> detection = nullptr);
