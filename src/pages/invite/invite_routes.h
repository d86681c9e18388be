#pragma once
// Opening the invite page and the traffic detail page beside the pages (a
// side sheet at most 450 wide; a pushed page in the mobile layout) over the
// navigator covering `context` (the root one when none). Each opening gets
// a fresh view model, detached when the page closes.

#include <qcoro/qcorotask.h>

class QObject;

namespace InviteRoutes {
QCoro::Task<> openInviteCodePage(QObject *context);
QCoro::Task<> openTrafficDetailPage(QObject *context);
// Registers both with PageOpeners as "invite_code" and "traffic_detail".
void registerOpeners();
} // namespace InviteRoutes
