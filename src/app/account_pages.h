#pragma once
// The account centre's pages in the home pager (the account page under
// "profile", the more-links page under "more") and the pages it opens by
// name ("top_up", "more_links", and "orders" when the store has not
// registered its own).

class AppContext;

void installAccountPages(AppContext &context);
