# Cross build for IBM Z Linux, a big-endian target (g++-s390x-linux-gnu,
# qemu-s390x-static).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TOLMAR_CROSS_TRIPLE s390x-linux-gnu)
set(TOLMAR_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
