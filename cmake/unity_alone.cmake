# Files that still compile on their own, outside the unity batches: they were
# written apart and repeat file-local helper names of their neighbours. Give
# their helpers distinct names (or one shared home) and remove them here.
set(DRAVIK_UNITY_ALONE
  tests/common/panel/downloads_update_test.cpp
  tests/common/panel/panel_account_data_test.cpp
  tests/common/panel/panel_commerce_test.cpp
  tests/common/panel/panel_support_test.cpp
  tests/common/panel/web_transport_test.cpp
)
