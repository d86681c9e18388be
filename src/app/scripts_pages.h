#pragma once
// The override scripts page, the code editor's downloads and the chain
// (landing) proxies page over the run's cells and actions; their openers
// "override_scripts" and "landing_proxy" open them beside the page (400).

class AppContext;

void installScriptsPages(AppContext &context);
