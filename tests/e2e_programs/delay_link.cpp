// Stands between a terminal and a program as a slow link does, for the
// end-to-end tests: every byte, either way, arrives a fixed time after it
// was sent.
//
//   delay_link MS PROGRAM [ARGUMENT...]
//
// Runs PROGRAM in a pseudo-terminal of its own, of this terminal's size and
// modes; this terminal is in raw mode meanwhile, so that the bytes go
// through as they are. Ends once PROGRAM has ended and all it wrote has gone
// through, with its exit status (128 + the signal where one ended it).

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Piece {
    Clock::time_point due;
    std::string bytes;
};

// Bytes on their way to one descriptor.
struct Way {
    int to;
    std::deque<Piece> pieces;

    void sendDue(Clock::time_point now) {
        while (!pieces.empty() && pieces.front().due <= now) {
            const std::string& bytes = pieces.front().bytes;
            for (std::size_t done = 0; done < bytes.size();) {
                const ssize_t n = ::write(to, bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            pieces.pop_front();
        }
    }
};

// Reads what is there into the way, due after the delay; false at the end.
bool take(int from, Way& way, Clock::duration delay) {
    char buffer[4096];
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    way.pieces.push_back({Clock::now() + delay, std::string(buffer, static_cast<std::size_t>(n))});
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) return 2;
    const auto delay = std::chrono::milliseconds(std::atoi(argv[1]));
    termios modes{};
    winsize size{};
    ::tcgetattr(STDIN_FILENO, &modes);
    ::ioctl(STDIN_FILENO, TIOCGWINSZ, &size);
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, &modes, &size);
    if (child < 0) return 2;
    if (child == 0) {
        ::execvp(argv[2], argv + 2);
        ::_exit(127);
    }
    termios raw = modes;
    ::cfmakeraw(&raw);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);

    Way toProgram{master, {}};
    Way toTerminal{STDOUT_FILENO, {}};
    bool programOpen = true;
    bool terminalOpen = true;
    int status = -1;
    while (programOpen || !toTerminal.pieces.empty()) {
        const Clock::time_point now = Clock::now();
        toProgram.sendDue(now);
        toTerminal.sendDue(now);
        int timeout = -1;
        for (const Way* way : {&toProgram, &toTerminal}) {
            if (way->pieces.empty()) continue;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(way->pieces.front().due - now).count();
            timeout = timeout < 0 ? static_cast<int>(left) : std::min(timeout, static_cast<int>(left));
        }
        if (!programOpen && timeout < 0) break;
        pollfd p[2] = {{terminalOpen ? STDIN_FILENO : -1, POLLIN, 0},
                       {programOpen ? master : -1, POLLIN, 0}};
        if (::poll(p, 2, timeout) < 0 && errno != EINTR) break;
        if (terminalOpen && p[0].revents != 0 && !take(STDIN_FILENO, toProgram, delay)) terminalOpen = false;
        // The program's side hangs up once everything on it has ended.
        if (programOpen && p[1].revents != 0 && !take(master, toTerminal, delay)) programOpen = false;
    }
    ::waitpid(child, &status, 0);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 2;
}
