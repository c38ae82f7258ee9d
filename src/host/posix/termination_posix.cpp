#include "host/termination.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "host/posix/termination_posix.h"

namespace tolmar::host {
namespace {

volatile std::sig_atomic_t deferred = 0;
volatile std::sig_atomic_t pendingSignal = 0;
// Self-pipe: the handler writes a byte so that a poll() in progress wakes.
int wakePipe[2] = {-1, -1};

}  // namespace

bool noteTermination(int signal) {
    if (!deferred || pendingSignal != 0) return false;
    pendingSignal = signal;
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
    }
    return true;
}

void deferTermination() {
    if (deferred) return;
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
    }
    deferred = 1;
}

void checkTermination() {
    if (const int signal = pendingSignal) throw Termination{signal};
}

int terminationWakeFd() { return deferred ? wakePipe[0] : -1; }

void endByTermination(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(signal);
    ::_exit(128 + signal);  // only if the default action did not end the process
}

}  // namespace tolmar::host
