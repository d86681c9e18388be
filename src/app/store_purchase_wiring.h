#pragma once
// The store's purchases other screens start: the reset-traffic purchase
// (opened by name, "reset_traffic", from the account page, and from the
// dashboard's subscription card) and the plan detail page the card's renew
// button opens.

void installStorePurchases();
