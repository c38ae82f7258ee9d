#pragma once

#include <cerrno>
#include <cstddef>

namespace tolmar::host {

inline bool callFailed(long long result) { return result == -1; }
inline bool callFailed(const void* result) { return result == nullptr; }

// The host call made again for as long as a signal interrupts it (EINTR),
// for the calls that return at once; a wait that a termination signal must
// end goes through waiting.h instead.
template <typename Call>
auto retryInterrupted(Call call) {
    for (;;) {
        auto result = call();
        if (!callFailed(result) || errno != EINTR) return result;
    }
}

// Writes all of data, going on after EINTR and partial writes. A failed
// write is dropped: there is nothing to report it to. Async-signal-safe.
void writeAll(int fd, const char* data, std::size_t size);

// A closed standard input, output or error is opened on /dev/null, so that
// no descriptor the program opens later can land on 0, 1 or 2: a closed
// standard input then reads as ended, a closed standard output takes and
// drops what is written. Called before anything else is opened.
void claimStandardDescriptors();

}  // namespace tolmar::host
