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
    claimStandardDescriptors();
    TerminalHost host;
    auto streams = std::make_unique<PosixStandardStreams>();
    const bool inputTty = streams->inputIsTerminal();
    const bool outputTty = streams->outputIsTerminal();
    // Where neither stream is the terminal, the run leaves the terminal alone:
    // it draws nothing there and reads no key from it.
    int tty = -1;
    if (inputTty != outputTty) tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    const int screenFd = outputTty ? STDOUT_FILENO : tty >= 0 ? tty : inputTty ? STDIN_FILENO : -1;
    const int keyFd = inputTty ? STDIN_FILENO : tty;
    if (screenFd >= 0) {
        const char* termVariable = std::getenv("TERM");
        const std::string_view term = termVariable != nullptr ? termVariable : "";
        // Emacs' shell: no escape sequences, no requests, lines sent with LF,
        // and each line shown by Emacs as it is typed.
        const bool dumb = term == "dumb";
        const bool emacs = dumb && std::getenv("INSIDE_EMACS") != nullptr;
        const KeyForms forms{localeCharset(), termIsLinuxConsole(term)};
        // Raw mode comes first of all: a key typed at once, Ctrl-C too, is a key.
        auto terminal = std::make_unique<PosixTerminal>(screenFd, screenFd == tty, forms.charset, dumb, emacs);
        if (keyFd >= 0) {
            auto keyboard = std::make_unique<PosixKeyboard>(keyFd, forms, dumb);
            if (terminal->tookEnterAsLf()) keyboard->takeKeysTypedInLineMode();
            // Only where the replies come with the keys that are read.
            if (!dumb && inputTty) {
                PosixTerminal* const screen = terminal.get();
                keyboard->askCursorForm(screenFd, [screen](int form) { screen->setStartCursorForm(form); });
                terminal->setBeforeGivingBack([reader = keyboard.get()] { reader->dropDueReplies(); });
            }
            host.keyboard = std::move(keyboard);
        }
        host.terminal = std::move(terminal);
    } else {
        installTerminationHandlers();
    }
    if (tty >= 0 && screenFd != tty && keyFd != tty) ::close(tty);
    // A write to a closed pipe is a failed write, which is ignored; it must
    // not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    host.streams = std::move(streams);
    host.settings = std::make_unique<InterruptIgnored>();
    return host;
}

}  // namespace tolmar::host
