#pragma once
// Pages of the home pager that live in their own view libraries: each gets
// its seams from the context and its place among the pager's pages.

#include <QUrl>

class AppContext;

// The connections page ("connections") over the context's core.
void installConnectionsPage(AppContext &context);

// The cards of the proxy groups read the context's cells and actions.
void installProxyCards(AppContext &context);

// The proxy settings pages (basic configuration, network, DNS, on-demand)
// over the context's settings cells, campus flag and Wi-Fi permission.
void installConfigPages(AppContext &context);
// The tools page ("tools", also beside the pages from the side bar) and the
// settings pages it opens, over the context's cells.
void installToolsPages(AppContext &context);
QUrl toolsPageUrl();
// The store page ("plans"): the plan list over the run's panel seam.
void installPlansPage(AppContext &context);
