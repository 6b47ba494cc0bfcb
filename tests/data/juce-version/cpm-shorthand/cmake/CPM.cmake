# Stands for CPM's script, which defines CPMAddPackage
set (CPM_DOWNLOAD_VERSION 0.40.2)
