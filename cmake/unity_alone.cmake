# Files that still compile on their own, outside the unity batches: they were
# written apart and repeat file-local helper names of their neighbours. Give
# their helpers distinct names (or one shared home) and remove them here.
set(DRAVIK_UNITY_ALONE
)
