# Shared part of the cross builds for Linux on other processors with Debian's
# cross compilers (cmake/<triple>.cmake sets TOLMAR_CROSS_TRIPLE and
# TOLMAR_QEMU, then includes this). Programs built here run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${TOLMAR_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TOLMAR_CROSS_TRIPLE}-g++)

set(TOLMAR_CROSS_SYSROOT /usr/${TOLMAR_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${TOLMAR_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Linked statically, so that the programs run under qemu-user without -L:
# with -L the emulator shows the sysroot in place of the host's "/", and the
# tests that look up names from the root (C:\DEV\NULL) would find nothing.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and test discovery run under the emulator.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(TOLMAR_QEMU_PROGRAM ${TOLMAR_QEMU})
  if(TOLMAR_QEMU_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TOLMAR_QEMU_PROGRAM})
  endif()
endif()
