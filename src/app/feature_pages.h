#pragma once
// Pages of the home pager that live in their own view libraries: each gets
// its seams from the context and its place among the pager's pages.

class AppContext;

// The connections page ("connections") over the context's core.
void installConnectionsPage(AppContext &context);

// The cards of the proxy groups read the context's cells and actions.
void installProxyCards(AppContext &context);

// The store page ("plans"): the plan list over the run's panel seam.
void installPlansPage(AppContext &context);
