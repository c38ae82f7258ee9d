// Signals on a POSIX host.
//
// Escape sequences a handler sends where it puts the terminal back itself
// (ESC = 0x1B, CSI = ESC [):
//   CAN (0x18)           ends any sequence the signal cut short
//   CSI r                DECSTBM without rows: whole screen again
//   CSI 0 m              SGR reset
//   CSI n ; 1 H CSI 2 K  CUP to the last row and EL: it is erased where the
//                        run drew on it (the key bar)
//   CSI row ; col H      CUP: the cursor where the program left it
//   CR LF                its row ended, where the cursor is not at its start
//   CSI n SP q           DECSCUSR: the form the terminal had at start where
//                        it told it (see setStartCursorFormForSignals), else 0, the
//                        terminal's default form
//   CSI ? 25 h           DECTCEM: the cursor shown
// A terminal that knows no escape sequences (TERM=dumb) gets the CR LF
// alone, where its line holds anything.
// Only async-signal-safe calls are made from the handlers: write, tcsetattr,
// tcgetpgrp, getpgrp, sigaction, sigprocmask, raise.

#include "host/posix/signals_posix.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "host/posix/descriptor_io.h"
#include "host/termination.h"

namespace tolmar::host {
namespace {

volatile std::sig_atomic_t deferred = 0;
volatile std::sig_atomic_t pendingSignal = 0;
bool terminationRaised = false;  // Termination is raised once; the unwinding must not meet it again
// Self-pipe: a handler writes a byte so that a poll() in progress wakes.
int wakePipe[2] = {-1, -1};

// What the handlers need to put the terminal back and take it again.
// Written by the one terminal of the run, read by the handlers.
int signalFd = -1;
termios signalOriginal{};
termios signalRaw{};
volatile std::sig_atomic_t signalActive = 0;      // raw mode is set now
volatile std::sig_atomic_t stoppedWhileTaken = 0;  // given back for a stop, to be taken again
volatile std::sig_atomic_t continued = 0;         // taken again: the screen must be drawn anew
volatile std::sig_atomic_t rowEnded = 0;          // the handler ended the cursor's row
volatile std::sig_atomic_t resized = 0;           // the screen must be set again at its new size
volatile std::sig_atomic_t signalLastRow = 0;  // the terminal's row of the key bar; 0: the last row is blank
volatile std::sig_atomic_t signalRow = 1;
volatile std::sig_atomic_t signalColumn = 1;
volatile std::sig_atomic_t signalCursorForm = 0;
volatile std::sig_atomic_t signalPlain = 0;  // the terminal knows no escape sequences

// Besides the usual three, every signal that would end the process by its
// default and that nothing of the program's sends: from outside, a request
// to end like SIGTERM.
constexpr int endingSignals[] = {
    SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPROF, SIGVTALRM, SIGXCPU,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
// A fault of the program's own, or raised as one.
constexpr int fatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP};
bool handlersInstalled = false;
bool stopHandlersInstalled = false;
struct sigaction previousInt{};
bool interruptIgnored = false;
struct sigaction intBeforeEnding{};
bool interruptEnding = false;

// A crash by stack overflow leaves no stack for the handler but this one.
alignas(16) std::array<char, 64 * 1024> handlerStack;

void wake() {
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
    }
}

// Notes the signal for the program to act on and returns true, or returns
// false where the handler must end the process at once (termination not
// deferred, or a second signal).
bool noteTermination(int signal) {
    if (!deferred || pendingSignal != 0) return false;
    pendingSignal = signal;
    wake();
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

// Puts the terminal back as the run found it, from a handler.
void putTerminalBack() {
    if (!signalActive) return;
    char buffer[160];
    std::size_t length = 0;
    rowEnded = signalColumn > 1 ? 1 : 0;
    if (signalPlain) {
        if (rowEnded) appendText(buffer, length, "\r\n");
        writeAll(signalFd, buffer, length);
        ::tcsetattr(signalFd, TCSADRAIN, &signalOriginal);
        signalActive = 0;
        return;
    }
    appendText(buffer, length, "\x18\x1b[r\x1b[0m\x1b[");
    if (signalLastRow > 0) {
        appendNumber(buffer, length, signalLastRow);
        appendText(buffer, length, ";1H\x1b[2K\x1b[");
    }
    appendNumber(buffer, length, signalRow);
    buffer[length++] = ';';
    appendNumber(buffer, length, signalColumn);
    appendText(buffer, length, rowEnded ? "H\r\n\x1b[" : "H\x1b[");
    appendNumber(buffer, length, signalCursorForm);
    appendText(buffer, length, " q\x1b[?25h");
    writeAll(signalFd, buffer, length);
    ::tcsetattr(signalFd, TCSADRAIN, &signalOriginal);
    signalActive = 0;
}

// Raw mode again after a stop, where the process is in the foreground; in
// the background the terminal belongs to the shell, and the next stop and
// continue (fg) try again.
void takeTerminalAgain() {
    if (!stoppedWhileTaken && !signalActive) return;
    if (::tcgetpgrp(signalFd) != ::getpgrp()) return;
    ::tcsetattr(signalFd, TCSANOW, &signalRaw);
    signalActive = 1;
    stoppedWhileTaken = 0;
    continued = 1;
    wake();
}

void onTermination(int signal) {
    const int savedErrno = errno;  // the wake's write must not change what the interrupted call left
    if (noteTermination(signal)) {
        errno = savedErrno;
        return;
    }
    putTerminalBack();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Installed with SA_RESETHAND and SA_NODEFER: the raise acts at once, with
// the default action.
void onFatal(int signal) {
    putTerminalBack();
    std::raise(signal);
}

void onStop(int) {
    const int savedErrno = errno;
    if (signalActive) {
        putTerminalBack();
        stoppedWhileTaken = 1;
    }
    struct sigaction stop{};
    struct sigaction mine{};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, &mine);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(SIGTSTP);  // the process stops here until SIGCONT
    ::sigaction(SIGTSTP, &mine, nullptr);
    // Where the stop did not happen (an orphaned process group) no SIGCONT
    // comes: the terminal is taken again here.
    takeTerminalAgain();
    errno = savedErrno;
}

void onContinue(int) {
    const int savedErrno = errno;
    takeTerminalAgain();
    errno = savedErrno;
}

// A signal that was ignored when the program started (nohup, a job in the
// background) stays ignored, as with every Unix tool.
bool ignoredAtStart(int signal) {
    struct sigaction current{};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void onResize(int) {
    if (!signalActive) return;
    const int savedErrno = errno;
    resized = 1;
    wake();
    errno = savedErrno;
}

void install(int signal, void (*handler)(int), int flags) {
    struct sigaction action{};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    for (const int ending : endingSignals) sigaddset(&action.sa_mask, ending);
    sigaddset(&action.sa_mask, SIGTSTP);
    sigaddset(&action.sa_mask, SIGCONT);
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

void installTerminationHandlers() {
    if (handlersInstalled) return;
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
        stack_t stack{};
        stack.ss_sp = handlerStack.data();
        stack.ss_size = handlerStack.size();
        ::sigaltstack(&stack, nullptr);
    }
    for (const int signal : endingSignals) {
        if (!ignoredAtStart(signal)) install(signal, onTermination, 0);
    }
    for (const int signal : fatalSignals) install(signal, onFatal, SA_RESETHAND | SA_NODEFER | SA_ONSTACK);
    handlersInstalled = true;
}

void watchTerminal(int fd, const termios& original, const termios& raw, bool plain) {
    signalFd = fd;
    signalPlain = plain ? 1 : 0;
    signalOriginal = original;
    signalRaw = raw;
    installTerminationHandlers();
    if (stopHandlersInstalled) return;
    if (!ignoredAtStart(SIGTSTP)) install(SIGTSTP, onStop, 0);
    install(SIGCONT, onContinue, 0);
    install(SIGWINCH, onResize, SA_RESTART);
    stopHandlersInstalled = true;
}

void setTerminalTaken(bool taken) {
    signalActive = taken ? 1 : 0;
    if (!taken) stoppedWhileTaken = 0;
}

void noteCursor(int row, int column) {
    signalRow = row;
    signalColumn = column;
}

void noteLastRow(int row, bool blank) { signalLastRow = blank ? 0 : row; }

void setStartCursorFormForSignals(int form) { signalCursorForm = form; }

int signalWakeFd() { return wakePipe[0]; }

void drainSignalWake() {
    if (wakePipe[0] < 0) return;
    char bytes[64];
    while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

ScreenChange takeScreenChange() {
    if (!continued && !resized) return ScreenChange::none;
    const bool taken = continued != 0;
    continued = 0;
    resized = 0;
    if (!taken) return ScreenChange::resized;
    const bool ended = rowEnded != 0;
    rowEnded = 0;
    return ended ? ScreenChange::takenAfterRowEnded : ScreenChange::taken;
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

void setInterruptEnds(bool ends) {
    if (ends == interruptEnding || (ends && ignoredAtStart(SIGINT))) return;
    if (ends) {
        struct sigaction action{};
        action.sa_handler = onTermination;
        sigemptyset(&action.sa_mask);
        for (const int ending : endingSignals) sigaddset(&action.sa_mask, ending);
        ::sigaction(SIGINT, &action, &intBeforeEnding);
    } else {
        ::sigaction(SIGINT, &intBeforeEnding, nullptr);
    }
    interruptEnding = ends;
}

void deferTermination() {
    // Where no terminal was set up, no handler is there yet.
    installTerminationHandlers();
    if (deferred) return;
    if (::pipe(wakePipe) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
    } else {
        for (const int end : wakePipe) {
            ::fcntl(end, F_SETFD, FD_CLOEXEC);
            ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
        }
    }
    deferred = 1;
}

namespace {

// Apart from checkTermination, which runs before every block read and so
// keeps nothing of its own to save.
[[noreturn, gnu::noinline, gnu::cold]] void raiseTermination(int signal) {
    terminationRaised = true;
    throw Termination{signal};
}

}  // namespace

void checkTermination() {
    if (terminationRaised) return;
    if (const int signal = pendingSignal) raiseTermination(signal);
}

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
