#pragma once
// Opening the account centre's secondary pages: a side sheet of at most 450
// on the desktop, a pushed page in the mobile layout.

#include <qcoro/qcorotask.h>

class QObject;

namespace AccountRoutes {
// The balance top-up over a fresh TopUpVM; true when it closed after a paid top-up.
QCoro::Task<bool> openTopUp(QObject *context);
// The more-links page in a sheet.
void openMoreLinks(QObject *context);
// The order list in a sheet with its own refresh action.
void openOrders(QObject *context);
} // namespace AccountRoutes
