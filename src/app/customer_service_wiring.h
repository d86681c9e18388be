#pragma once
// The customer-service chats over the run's services, and their opener
// "customer_service" (with the signed-in user's facts when there is a session).

class AppContext;

void installCustomerService(AppContext &context);
