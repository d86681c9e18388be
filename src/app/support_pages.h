#pragma once
// The support pages in the running app: the ticket list (opened by name as
// "tickets", a 450-wide side sheet or a pushed page) and its conversations,
// and the check-in dialog's date store.

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class AppContext;

void installSupportPages(AppContext &context);

// The ticket list over context's navigator (the root one when null).
void openTicketList(QObject *context);
