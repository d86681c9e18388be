#pragma once
// The account centre's invite page and traffic detail page, opened by name
// ("invite_code", "traffic_detail") through PageOpeners.

class AppContext;

void installInvitePages(AppContext &context);
