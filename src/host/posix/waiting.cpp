#include "host/posix/waiting.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/time.h>

#include "host/posix/signals_posix.h"
#include "host/termination.h"

namespace tolmar::host {
namespace {

std::function<void(ScreenChange)> resumeHandler;

// No poll can wait for an open: while one may wait, a timer interrupts it
// this often, and the loop around it looks for a signal to act on.
constexpr long openTickMicroseconds = 100'000;

void onTick(int) {}

// While it lives, SIGALRM interrupts a waiting call this often (its handler
// has no SA_RESTART, so the call returns EINTR).
class Ticker {
public:
    Ticker() {
        struct sigaction tick{};
        tick.sa_handler = onTick;
        sigemptyset(&tick.sa_mask);
        ::sigaction(SIGALRM, &tick, &previousAction_);
        itimerval every{};
        every.it_interval.tv_usec = openTickMicroseconds;
        every.it_value.tv_usec = openTickMicroseconds;
        ::setitimer(ITIMER_REAL, &every, &previousTimer_);
    }
    ~Ticker() {
        ::setitimer(ITIMER_REAL, &previousTimer_, nullptr);
        ::sigaction(SIGALRM, &previousAction_, nullptr);
    }
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

private:
    struct sigaction previousAction_{};
    itimerval previousTimer_{};
};

// Draws the screen anew if the terminal was taken again or resized since
// the last call.
void resumeIfContinued() {
    const ScreenChange change = takeScreenChange();
    if (change != ScreenChange::none && resumeHandler) resumeHandler(change);
}

}  // namespace

int openWaiting(const char* path, int flags) {
    int fd = -1;
    int error = 0;
    {
        const Ticker ticker;
        do {
            checkTermination();
            resumeIfContinued();
            fd = ::open(path, flags);
            error = errno;
        } while (fd < 0 && error == EINTR);
    }
    errno = error;  // as the open left it, not the timer's end
    return fd;
}

void setResumeHandler(std::function<void(ScreenChange)> handler) { resumeHandler = std::move(handler); }

bool waitUntilReady(int fd, short events, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        checkTermination();
        resumeIfContinued();
        int left = -1;
        if (timeoutMs >= 0) {
            const auto rest = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            left = rest > 0 ? static_cast<int>(rest) : 0;
        }
        pollfd p[2];
        nfds_t count = 0;
        if (fd >= 0) p[count++] = {fd, events, 0};
        const nfds_t wakeAt = count;
        if (signalWakeFd() >= 0) p[count++] = {signalWakeFd(), POLLIN, 0};
        const int ready = ::poll(p, count, left);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return true;  // the read or write that follows meets the fault
        }
        if (ready == 0) {
            if (timeoutMs >= 0) return false;
            continue;
        }
        if (wakeAt < count && (p[wakeAt].revents & POLLIN) != 0) {
            drainSignalWake();
            continue;  // the loop's start acts on what woke it
        }
        if (fd >= 0 && p[0].revents != 0) return true;
    }
}

void pauseFor(int timeoutMs) { waitUntilReady(-1, 0, timeoutMs); }

// The signal follows the end within microseconds; this leaves ample room
// on a loaded machine and costs nothing where the signal is handled.
constexpr int hangUpSignalWaitMs = 200;

void awaitHangUpSignal() { pauseFor(hangUpSignalWaitMs); }

}  // namespace tolmar::host
