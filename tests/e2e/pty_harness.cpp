/*
 * Runs a program as the child of a pseudo-terminal and plays the terminal for it. What the child
 * writes is kept raw in output_ and also given to a libvterm screen, which the row and cursor
 * queries read. Nothing reads in the background: the child's bytes arrive only inside pump, which
 * waitFor, waitExit, hangUp and a blocked sendKeys call. start comes first, since it sets pid_ and
 * master_ and makes the master side non-blocking, on which the read and write loops rely. Rows and
 * columns count from 1 for callers and from 0 in libvterm.
 */
#include "e2e/pty_harness.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include "host/terminal_cp437.h"

extern char** environ;

namespace tolmar::e2e {
namespace {

// The length follows from the range of c, which is not checked for validity. U+00F6 takes the
// second branch: 0xF6 >> 6 is 3, giving 0xC3, and the low six bits 0x36 give 0xB6.
void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

const VTermScreenCallbacks screenCallbacks = [] {
    VTermScreenCallbacks callbacks{};
    return callbacks;
}();

}  // namespace

PtyHarness::PtyHarness(int rows, int columns) : rows_(rows), columns_(columns) {
    vterm_ = vterm_new(rows, columns);
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    // libvterm keeps the pointer, not a copy, so the table has to outlive the constructor. All
    // harnesses share it; the user pointer, this, tells them apart.
    static VTermScreenCallbacks callbacks = screenCallbacks;
    callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
        return onSetTermProp(static_cast<int>(prop), value, user);
    };
    callbacks.bell = &PtyHarness::onBell;
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    // After the callbacks are set, so that the cursor properties the reset reports reach this
    // object.
    vterm_screen_reset(screen_, 1);
}

PtyHarness::~PtyHarness() {
    // Once status_ is set the child has been reaped and its number may belong to another process,
    // so only an uncollected child is killed and waited for.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (master_ >= 0) ::close(master_);
    vterm_free(vterm_);
}

int PtyHarness::onSetTermProp(int prop, void* value, void* user) {
    auto* self = static_cast<PtyHarness*>(user);
    auto* v = static_cast<VTermValue*>(value);
    // VTermValue is a union: prop decides which member may be read.
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = v->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape_ = static_cast<CursorShape>(v->number);
    return 1;
}

int PtyHarness::onBell(void* user) {
    ++static_cast<PtyHarness*>(user)->bells_;
    return 1;
}

void PtyHarness::start(const std::string& binary, const std::vector<std::string>& args, const std::string& cwd,
                       const std::vector<std::string>& env) {
    // The modes a fresh pseudo-terminal has: what a shell would hand over.
    int probeMaster = -1;
    int probeSlave = -1;
    // This pair is opened only to read its modes. They go to forkpty below and are what
    // modesRestored compares with.
    if (::openpty(&probeMaster, &probeSlave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    ::tcgetattr(probeSlave, &initialModes_);
    ::close(probeMaster);
    ::close(probeSlave);

    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
    std::vector<std::string> environment;
    bool hasTerm = false;
    bool hasLocale = false;
    // LC_ALL outranks LC_CTYPE, which outranks LANG: an inherited LC_ALL=C left in place would
    // beat the LANG=C.UTF-8 added below.
    const auto isLocale = [](std::string_view e) {
        return e.rfind("LANG=", 0) == 0 || e.rfind("LC_ALL=", 0) == 0 || e.rfind("LC_CTYPE=", 0) == 0;
    };
    for (const std::string& e : env) {
        hasTerm = hasTerm || e.rfind("TERM=", 0) == 0;
        hasLocale = hasLocale || isLocale(e);
    }
    // The emulated terminal speaks UTF-8, whatever locale the tests run in.
    for (char** e = environ; *e != nullptr; ++e) {
        if ((!hasTerm || std::strncmp(*e, "TERM=", 5) != 0) && !isLocale(*e)) environment.emplace_back(*e);
    }
    if (!hasTerm) environment.emplace_back("TERM=xterm");
    if (!hasLocale) environment.emplace_back("LANG=C.UTF-8");
    environment.insert(environment.end(), env.begin(), env.end());

    // Closed by the exec: start returns once the program runs.
    int execed[2];
    if (::pipe2(execed, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    pid_ = ::forkpty(&master_, nullptr, &initialModes_, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty");
    if (pid_ == 0) {
        // Before the exec, so a relative binary path is looked up from cwd. Status 126 means the
        // folder failed, 127 the exec.
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
        if (ahead_) {
            // A real-time class where it may be had, else the highest
            // priority, else none.
            const sched_param first{1};
            // Set before the exec, which keeps both the scheduling class and the priority.
            if (::sched_setscheduler(0, SCHED_FIFO, &first) != 0) ::setpriority(PRIO_PROCESS, 0, -20);
        }
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        ::execve(binary.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(execed[1]);
    // The read blocks until the last write end closes, which is why the parent closed its own
    // first. A failed exec closes it too, so start returns normally then and the 127 shows up in
    // waitExit.
    char none = 0;
    while (::read(execed[0], &none, 1) < 0 && errno == EINTR) {
    }
    ::close(execed[0]);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

// From here on the emulator's own replies, such as a cursor position report, go to the child.
void PtyHarness::answerRequests() { vterm_output_set_callback(vterm_, &PtyHarness::onOutput, this); }

void PtyHarness::onOutput(const char* bytes, std::size_t length, void* user) {
    // Written straight to the child: sendKeys would read the screen meanwhile,
    // from inside the emulator's own callback.
    const int master = static_cast<PtyHarness*>(user)->master_;
    while (master >= 0 && length > 0) {
        const ssize_t n = ::write(master, bytes, length);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            pollfd p{master, POLLOUT, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

// When the terminal's input queue is full, pumping takes the child's output meanwhile, so a child
// blocked on writing can get back to reading. On other errors the remaining keys are dropped.
void PtyHarness::sendKeys(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            pump(10ms);
            continue;
        }
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool PtyHarness::keysTaken() const {
    // Asked on the child's side. A poll there first moves what is still on
    // its way from this side into what the child can read (a count alone
    // may miss it), and with the child's raw mode any byte makes it
    // readable.
    const char* name = ::ptsname(master_);
    // O_NOCTTY keeps this terminal from becoming the test process's own controlling terminal.
    const int slave = name != nullptr ? ::open(name, O_RDWR | O_NOCTTY) : -1;
    if (slave < 0) return false;
    pollfd p{slave, POLLIN, 0};
    // A poll error (-1) counts as readable, so like every other failure here it gives false: true
    // means the queue was seen empty.
    const bool readable = ::poll(&p, 1, 0) != 0;
    int waiting = -1;
    const bool counted = ::ioctl(slave, FIONREAD, &waiting) == 0;
    ::close(slave);
    return !readable && counted && waiting == 0;
}

void PtyHarness::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    // The emulator changes size before TIOCSWINSZ signals the child, so that the redraw lands on
    // the new grid.
    vterm_set_size(vterm_, rows, columns);
    // Resetting the scroll margins homes the cursor, hence the save and restore around it. The
    // literals are split because 7 and 8 are hex digits and would join the \x1b escape.
    feed("\x1b" "7" "\x1b[r" "\x1b" "8");  // the cursor kept where it stood
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
}

void PtyHarness::hangUp() {
    // Output still waiting would be lost with the close.
    pump();
    if (master_ >= 0) ::close(master_);
    // Later pumps then only sleep, and the destructor does not close the descriptor again.
    master_ = -1;
}

// Waits up to timeout for the first bytes, then takes whatever is there without waiting further.
void PtyHarness::pump(std::chrono::milliseconds timeout) {
    if (master_ < 0) {
        ::poll(nullptr, 0, static_cast<int>(timeout.count()));
        return;
    }
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return;
    for (;;) {
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) return;  // nothing more now, or the child's side has closed (EIO)
        output_.append(buffer, static_cast<std::size_t>(n));
        vterm_input_write(vterm_, buffer, static_cast<std::size_t>(n));
    }
}

// The condition is tested at least once, even with a zero timeout, and once more after the last
// wait. Waits are cut to 20 ms so that conditions on files or process states, which bring no
// output, are seen too; with 7 ms left the wait is 7 ms.
bool PtyHarness::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pump();
        if (condition()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms) return false;
        pump(std::min(left, 20ms));
    }
}

bool PtyHarness::waitForText(int row, std::string_view text, std::chrono::milliseconds timeout) {
    return waitFor([&] { return rowText(row).find(text) != std::string::npos; }, timeout);
}

std::string PtyHarness::screenText() const {
    std::string text;
    // The bar makes trailing blanks visible in a failure message.
    for (int row = 1; row <= rows_; ++row) text += rowText(row) + "|\n";
    return text;
}

std::string PtyHarness::rowText(int row) const {
    std::string text;
    for (int column = 0; column < columns_; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
        if (cell.chars[0] == 0) {
            text.push_back(' ');
            continue;
        }
        // A cell may hold a base character and combining marks, ended by 0 unless the array is
        // full.
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) appendUtf8(text, cell.chars[i]);
    }
    return text;
}

// One byte per column, so column n is at index n - 1; in rowText a character such as ö takes two
// bytes and shifts the rest.
std::string PtyHarness::rowBytes(int row) const {
    std::string bytes;
    for (int column = 0; column < columns_; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
        const auto byte = cell.chars[0] == 0 ? std::optional<std::uint8_t>(' ') : host::cp437FromUnicode(cell.chars[0]);
        bytes.push_back(static_cast<char>(byte.value_or('?')));
    }
    return bytes;
}

CursorCell PtyHarness::cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return CursorCell{pos.row + 1, pos.col + 1};
}

// Goes to the emulator alone: neither the child nor output_ sees these bytes.
void PtyHarness::feed(std::string_view bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }

bool PtyHarness::bottomRowScrolls() {
    const std::string mark = "scrolls";
    // With 25 rows the mark is written on row 25, and the line feed moves it to row 24 only if the
    // scroll region includes the bottom row. The emulated screen and cursor stay changed.
    feed("\x1b[" + std::to_string(rows_) + ";1H" + mark + "\r\n");
    return rowText(rows_ - 1).rfind(mark, 0) == 0;
}

std::optional<int> PtyHarness::waitExit(std::chrono::milliseconds timeout) {
    // A child can be reaped only once, so later calls answer from status_. It is the raw wait
    // status, not the exit code, and empty if the time ran out.
    if (status_) return status_;
    const bool ended = waitFor(
        [&] {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
            return status_.has_value();
        },
        timeout);
    // Fetches what the child wrote between the last pump and its end.
    if (ended) pump();
    return status_;
}

termios PtyHarness::currentModes() const {
    // On Linux the master side reports the modes of the child's side.
    termios modes{};
    ::tcgetattr(master_, &modes);
    return modes;
}

void PtyHarness::setModes(const termios& modes) { ::tcsetattr(master_, TCSANOW, &modes); }

bool PtyHarness::modesRestored() const {
    const termios now = currentModes();
    // Field by field, since comparing the whole struct would take in padding as well.
    return now.c_iflag == initialModes_.c_iflag && now.c_oflag == initialModes_.c_oflag &&
           now.c_cflag == initialModes_.c_cflag && now.c_lflag == initialModes_.c_lflag &&
           std::memcmp(now.c_cc, initialModes_.c_cc, sizeof now.c_cc) == 0;
}

}  // namespace tolmar::e2e
