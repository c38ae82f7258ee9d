// Preloaded (LD_PRELOAD) into a command, it clocks each read and write of
// 512 bytes with the time-stamp counter: the system call alone, made with
// syscall(2), apart from the time between the calls. At exit it appends a
// line to the file $TOLMAR_CLOCK_OUT:
//
//   NAME READS READ_CYCLES WRITES WRITE_CYCLES LOOP_CYCLES
//
// NAME is $TOLMAR_CLOCK_NAME; LOOP_CYCLES run from the first such read to
// the exit, so that start-up is left out. x86-64 with g++ only.

#include <sys/syscall.h>
#include <unistd.h>
#include <x86intrin.h>

#include <cstdio>
#include <cstdlib>

namespace {
unsigned long long readCycles, writeCycles, reads, writes, firstRead;
}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    const unsigned long long start = __rdtsc();
    const auto got = static_cast<ssize_t>(syscall(SYS_read, fd, buffer, size));
    if (size == 512) {
        if (reads++ == 0) firstRead = start;
        readCycles += __rdtsc() - start;
    }
    return got;
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    const unsigned long long start = __rdtsc();
    const auto put = static_cast<ssize_t>(syscall(SYS_write, fd, data, size));
    if (size == 512) {
        ++writes;
        writeCycles += __rdtsc() - start;
    }
    return put;
}

namespace {
[[gnu::destructor]] void report() {
    const char* path = std::getenv("TOLMAR_CLOCK_OUT");
    const char* name = std::getenv("TOLMAR_CLOCK_NAME");
    if (path == nullptr || reads == 0) return;
    std::FILE* out = std::fopen(path, "a");
    if (out == nullptr) return;
    std::fprintf(out, "%s %llu %llu %llu %llu %llu\n", name != nullptr ? name : "?", reads, readCycles, writes,
                 writeCycles, __rdtsc() - firstRead);
    std::fclose(out);
}
}  // namespace
