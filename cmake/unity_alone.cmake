# Files that still compile on their own, outside the unity batches: they were
# written apart and repeat file-local helper names of their neighbours. Give
# their helpers distinct names (or one shared home) and remove them here.
set(DRAVIK_UNITY_ALONE
  src/common/api_orders.cpp
  src/common/api_subscribe.cpp
  src/common/app_update.cpp
  src/common/app_update_installer.cpp
  src/common/doh_txt.cpp
  src/common/more_links.cpp
  src/common/plan_renew_gate.cpp
  src/common/ppanel_account.cpp
  src/common/ppanel_order_adapters.cpp
  src/common/ppanel_orders.cpp
  src/common/request.cpp
  src/common/support_api.cpp
  tests/common/downloads_update_test.cpp
  tests/common/panel_account_data_test.cpp
  tests/common/panel_commerce_test.cpp
  tests/common/panel_support_test.cpp
)
