// Signals on a POSIX host.
//
// Escape sequences the SIGTERM/SIGHUP handler sends where it puts the
// terminal back itself (ESC = 0x1B, CSI = ESC [):
//   CAN (0x18)           ends any sequence the signal cut short
//   CSI r                DECSTBM without rows: whole screen again
//   CSI 0 m              SGR reset
//   CSI row ; col H      CUP: the cursor where the program left it
//   CSI 0 SP q           DECSCUSR: the terminal's default form
//   CSI ? 25 h           DECTCEM: the cursor shown

#include "host/posix/signals_posix.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "host/posix/descriptor_io.h"
#include "host/termination.h"

namespace tolmar::host {
namespace {

volatile std::sig_atomic_t deferred = 0;
volatile std::sig_atomic_t pendingSignal = 0;
// Self-pipe: the handler writes a byte so that a poll() in progress wakes.
int wakePipe[2] = {-1, -1};

// What the SIGTERM/SIGHUP handler needs to put the terminal back. Written by
// the one terminal of the run, read only by the handler.
int signalFd = -1;
termios signalTermios{};
volatile std::sig_atomic_t signalActive = 0;
volatile std::sig_atomic_t signalRow = 1;
volatile std::sig_atomic_t signalColumn = 1;
struct sigaction previousTerm{};
struct sigaction previousHup{};
struct sigaction previousInt{};
bool handlersInstalled = false;
bool interruptIgnored = false;

// Notes the signal for the program to act on and returns true, or returns
// false where the handler must end the process at once (termination not
// deferred, or a second signal). Async-signal-safe.
bool noteTermination(int signal) {
    if (!deferred || pendingSignal != 0) return false;
    pendingSignal = signal;
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
    }
    return true;
}

void appendNumber(char* buffer, std::size_t& length, long value) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 20);
    while (n > 0) buffer[length++] = digits[--n];
}

void appendText(char* buffer, std::size_t& length, const char* text) {
    while (*text) buffer[length++] = *text++;
}

void onTermination(int signal) {
    if (noteTermination(signal)) return;
    if (signalActive) {
        char buffer[96];
        std::size_t length = 0;
        appendText(buffer, length, "\x18\x1b[r\x1b[0m\x1b[");
        appendNumber(buffer, length, signalRow);
        buffer[length++] = ';';
        appendNumber(buffer, length, signalColumn);
        appendText(buffer, length, "H\x1b[0 q\x1b[?25h");
        writeAll(signalFd, buffer, length);
        ::tcsetattr(signalFd, TCSADRAIN, &signalTermios);
        signalActive = 0;
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void installTerminationHandlers() {
    if (handlersInstalled) return;
    struct sigaction action{};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    ::sigaction(SIGTERM, &action, &previousTerm);
    ::sigaction(SIGHUP, &action, &previousHup);
    handlersInstalled = true;
}

void watchTerminal(int fd, const termios& original) {
    signalFd = fd;
    signalTermios = original;
    installTerminationHandlers();
}

void setTerminalTaken(bool taken) { signalActive = taken ? 1 : 0; }

void noteCursor(int row, int column) {
    signalRow = row;
    signalColumn = column;
}

void ignoreInterruptSignal() {
    if (interruptIgnored) return;
    struct sigaction action{};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &previousInt);
    interruptIgnored = true;
}

void restoreInterruptSignal() {
    if (!interruptIgnored) return;
    ::sigaction(SIGINT, &previousInt, nullptr);
    interruptIgnored = false;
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
