// The terminal on a POSIX host.
//
// Escape sequences sent (ESC = 0x1B, CSI = ESC [):
//   CSI 0 ; 37 ; 40 m    SGR: light grey on black, at start, for every cell
//                        written or blanked from then on
//   CSI 1 ; n r          DECSTBM: rows 1 to n (= rows - 1) are the scroll
//                        region, so the last row never scrolls
//   CSI r                DECSTBM without rows: whole screen again (at the end)
//   CSI row ; col H      CUP: every run of glyphs starts with one; the
//                        terminal's own cursor is never guessed
//   ESC D                IND at the bottom of the scroll region: scrolls the
//                        text window up by one row
//   CSI ? 25 l / h       DECTCEM: hide the cursor while writing / show it
//   CSI 3 SP q           DECSCUSR blinking underline: overwrite mode
//   CSI 1 SP q           DECSCUSR blinking block: insert mode
//   CSI 0 SP q           DECSCUSR: the terminal's default form (at the end)
//   CSI 0 m              SGR reset (at the end)
//   BEL (0x07)           the bell
//   CAN (0x18)           ends any sequence a signal cut short, before the
//                        restore sequences of the signal handler
// Cells are UTF-8 of the code page 437 glyphs only, so no byte of a text ever
// reaches the terminal as a control. Rows scrolled in and cleared are written
// as blanks rather than erased, since not every terminal fills erased cells
// with the current background.
// The normal screen is used, not the alternate one, so that what is shown
// last stays visible after the run.

#include "host/posix/terminal_posix.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "host/posix/keyboard_posix.h"
#include "host/posix/termination_posix.h"
#include "host/termination.h"
#include "host/terminal_cp437.h"
#include "host/terminal_host.h"

namespace tolmar::host {
namespace {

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

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a failed write is dropped: nothing to report it to
        data += n;
        size -= static_cast<std::size_t>(n);
    }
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

TerminalSize querySize(int fd) {
    winsize ws{};
    TerminalSize size;  // 80 x 25 where the terminal tells none
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        size.rows = std::max<int>(ws.ws_row, 2);
        size.columns = ws.ws_col;
    }
    return size;
}

}  // namespace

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

PosixTerminal::PosixTerminal(int fd, bool ownsFd) : fd_(fd), ownsFd_(ownsFd), size_(querySize(fd)) {
    enterRawMode();
    out_ += "\x1b[0;37;40m\x1b[1;";
    out_ += std::to_string(size_.rows - 1);
    out_ += "r";
    hideCursor();
}

PosixTerminal::~PosixTerminal() {
    restore(signalRow, signalColumn);
    if (ownsFd_) ::close(fd_);
}

// The one place raw mode is entered; restore() is the one place it is left.
void PosixTerminal::enterRawMode() {
    if (::tcgetattr(fd_, &original_) != 0) return;
    termios raw = original_;
    // No signals from keys, no echo, no line buffering, no flow control,
    // CR kept as CR, all 8 bits.
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON | IXOFF);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    signalFd = fd_;
    signalTermios = original_;
    installTerminationHandlers();
    // Keys typed before the run stay waiting: they are read at the question.
    if (::tcsetattr(fd_, TCSANOW, &raw) != 0) return;
    active_ = true;
    signalActive = 1;
}

void PosixTerminal::moveTo(int row, int column) {
    out_ += "\x1b[";
    out_ += std::to_string(row);
    out_ += ';';
    out_ += std::to_string(column);
    out_ += 'H';
    signalRow = row;
    signalColumn = column;
}

void PosixTerminal::writeRow(int row, int column, std::string_view cp437) {
    if (row < 1 || row > size_.rows || column < 1 || column > size_.columns) return;
    moveTo(row, column);
    const std::size_t room = static_cast<std::size_t>(size_.columns - column + 1);
    const std::string_view run = cp437.substr(0, std::min(room, cp437.size()));
    for (char byte : run) appendGlyphUtf8(out_, static_cast<std::uint8_t>(byte));
    signalColumn = std::min(column + static_cast<int>(run.size()), size_.columns);
}

void PosixTerminal::scrollTextWindow() {
    const int bottom = size_.rows - 1;
    moveTo(bottom, 1);
    out_ += "\x1b" "D";
    writeRow(bottom, 1, std::string(static_cast<std::size_t>(size_.columns), ' '));
}

void PosixTerminal::showCursor(int row, int column, CursorShape shape) {
    moveTo(row, std::min(column, size_.columns));
    if (shape != shape_) {
        switch (shape) {
            case CursorShape::underline: out_ += "\x1b[3 q"; break;
            case CursorShape::block: out_ += "\x1b[1 q"; break;
            case CursorShape::terminalDefault: out_ += "\x1b[0 q"; break;
        }
        shape_ = shape;
    }
    if (!cursorVisible_) {
        out_ += "\x1b[?25h";
        cursorVisible_ = true;
    }
}

void PosixTerminal::hideCursor() {
    if (!cursorVisible_) return;
    out_ += "\x1b[?25l";
    cursorVisible_ = false;
}

void PosixTerminal::bell() { out_ += '\x07'; }

void PosixTerminal::flush() {
    writeAll(fd_, out_.data(), out_.size());
    out_.clear();
}

void PosixTerminal::restore(int row, int column) {
    if (!active_) {
        flush();
        return;
    }
    out_ += "\x1b[r\x1b[0m";  // the scroll region reset homes the cursor
    showCursor(std::clamp(row, 1, size_.rows), std::clamp(column, 1, size_.columns), CursorShape::terminalDefault);
    flush();
    signalActive = 0;
    ::tcsetattr(fd_, TCSADRAIN, &original_);
    active_ = false;
}

PosixStandardStreams::PosixStandardStreams()
    : inputIsTerminal_(::isatty(STDIN_FILENO) == 1), outputIsTerminal_(::isatty(STDOUT_FILENO) == 1) {}

std::optional<std::uint8_t> PosixStandardStreams::readInputByte() {
    while (next_ >= buffer_.size()) {
        if (ended_) return std::nullopt;
        char chunk[512];
        checkTermination();
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended_ = true;
            return std::nullopt;
        }
        buffer_.assign(chunk, static_cast<std::size_t>(n));
        next_ = 0;
    }
    return static_cast<std::uint8_t>(buffer_[next_++]);
}

bool PosixStandardStreams::inputWaiting() { return next_ < buffer_.size(); }

void PosixStandardStreams::writeOutput(std::string_view bytes) {
    writeAll(STDOUT_FILENO, bytes.data(), bytes.size());
}

TerminalHost openTerminalHost() {
    // A write to a closed pipe is a failed write, which is ignored; it must
    // not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    TerminalHost host;
    auto streams = std::make_unique<PosixStandardStreams>();
    const bool inputTty = streams->inputIsTerminal();
    const bool outputTty = streams->outputIsTerminal();
    int tty = -1;
    if (!inputTty || !outputTty) tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    const int screenFd = outputTty ? STDOUT_FILENO : tty >= 0 ? tty : inputTty ? STDIN_FILENO : -1;
    const int keyFd = inputTty ? STDIN_FILENO : tty;
    if (screenFd >= 0) {
        auto terminal = std::make_unique<PosixTerminal>(screenFd, screenFd == tty);
        if (keyFd >= 0) host.keyboard = std::make_unique<PosixKeyboard>(keyFd);
        host.terminal = std::move(terminal);
    } else {
        installTerminationHandlers();
    }
    if (tty >= 0 && screenFd != tty && keyFd != tty) ::close(tty);
    host.streams = std::move(streams);
    return host;
}

}  // namespace tolmar::host
