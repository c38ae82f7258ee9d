# Cross build for 64-bit ARM Linux (g++-aarch64-linux-gnu, qemu-aarch64-static).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TOLMAR_CROSS_TRIPLE aarch64-linux-gnu)
set(TOLMAR_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
