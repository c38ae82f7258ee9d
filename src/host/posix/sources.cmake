# The POSIX backend's sources, included by the top-level CMakeLists.txt when
# the build is for a POSIX host.
set(TOLMAR_BACKEND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/cursor_form_query.cpp
  ${CMAKE_CURRENT_LIST_DIR}/descriptor_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_path_posix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_files_posix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard_posix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/locale_charset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix_file_errors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix_file_system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signals_posix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standard_streams_posix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/start_failure_posix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_host_posix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_posix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/waiting.cpp)
