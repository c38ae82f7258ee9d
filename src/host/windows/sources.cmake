# The Windows backend's sources, included by the top-level CMakeLists.txt when
# the build is for Windows.
set(TOLMAR_BACKEND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/host_files_windows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/start_failure_windows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_windows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/termination_windows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows_cursor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows_file_errors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows_file_system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows_paths.cpp)
