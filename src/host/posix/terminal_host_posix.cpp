// The console's host objects on a POSIX host: which descriptor is the
// screen, which the keyboard.

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

#include "host/posix/descriptor_io.h"
#include "host/posix/keyboard_posix.h"
#include "host/posix/locale_charset.h"
#include "host/posix/signals_posix.h"
#include "host/posix/standard_streams_posix.h"
#include "host/posix/terminal_posix.h"
#include "host/terminal_host.h"

namespace tolmar::host {
namespace {

class InterruptIgnored final : public ConsoleSettings {
public:
    InterruptIgnored() { ignoreInterruptSignal(); }
    ~InterruptIgnored() override { restoreInterruptSignal(); }
};

}  // namespace

TerminalHost openTerminalHost() {
    // A write to a closed pipe is a failed write, which is ignored; it must
    // not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    claimStandardDescriptors();
    TerminalHost host;
    auto streams = std::make_unique<PosixStandardStreams>();
    const bool inputTty = streams->inputIsTerminal();
    const bool outputTty = streams->outputIsTerminal();
    int tty = -1;
    if (!inputTty || !outputTty) tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    const int screenFd = outputTty ? STDOUT_FILENO : tty >= 0 ? tty : inputTty ? STDIN_FILENO : -1;
    const int keyFd = inputTty ? STDIN_FILENO : tty;
    if (screenFd >= 0) {
        const char* termVariable = std::getenv("TERM");
        const std::string_view term = termVariable != nullptr ? termVariable : "";
        // Emacs' shell: no escape sequences, no requests, lines sent with LF.
        const bool dumb = term == "dumb";
        const KeyForms forms{localeCharset(), termIsLinuxConsole(term)};
        auto terminal = std::make_unique<PosixTerminal>(screenFd, screenFd == tty, forms.charset, dumb);
        if (keyFd >= 0) {
            auto keyboard = std::make_unique<PosixKeyboard>(keyFd, forms, dumb);
            if (terminal->tookEnterAsLf()) keyboard->takeKeysTypedInLineMode();
            if (!dumb) {
                if (const auto form = keyboard->askCursorForm(screenFd)) terminal->setStartCursorForm(*form);
            }
            host.keyboard = std::move(keyboard);
        }
        host.terminal = std::move(terminal);
    } else {
        installTerminationHandlers();
    }
    if (tty >= 0 && screenFd != tty && keyFd != tty) ::close(tty);
    host.streams = std::move(streams);
    host.settings = std::make_unique<InterruptIgnored>();
    return host;
}

}  // namespace tolmar::host
