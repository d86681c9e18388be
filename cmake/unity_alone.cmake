# Files that still compile on their own, outside the unity batches: they were
# written apart and repeat file-local helper names of their neighbours. Give
# their helpers distinct names (or one shared home) and remove them here.
set(DRAVIK_UNITY_ALONE
  src/common/panel/api_orders.cpp
  src/common/panel/api_subscribe.cpp
  src/common/panel/app_update.cpp
  src/common/panel/app_update_installer.cpp
  src/common/panel/doh_txt.cpp
  src/common/panel/more_links.cpp
  src/common/panel/plan_renew_gate.cpp
  src/common/panel/ppanel_account.cpp
  src/common/panel/ppanel_order_adapters.cpp
  src/common/panel/ppanel_orders.cpp
  src/common/panel/request.cpp
  src/common/panel/support_api.cpp
  tests/common/panel/downloads_update_test.cpp
  tests/common/panel/panel_account_data_test.cpp
  tests/common/panel/panel_commerce_test.cpp
  tests/common/panel/panel_support_test.cpp
  tests/common/panel/web_transport_test.cpp
)
