#pragma once
// The knowledge centre, opened by name ("knowledge") from the account centre.

class AppContext;

// Registers the "knowledge" opener: the centre in a 450-wide side sheet
// (a page in the mobile layout) with its refresh action.
void installKnowledgePages(AppContext &context);
