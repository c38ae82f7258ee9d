#pragma once

// The console's host objects as the program entry makes them, and the
// process-wide signal settings that go with the terminal.

#include <memory>

#include "host/keyboard_interface.h"
#include "host/terminal_interface.h"

namespace tolmar::host {

struct TerminalHost {
    // Null where there is no terminal at all (no screen, no keyboard).
    std::unique_ptr<Terminal> terminal;
    std::unique_ptr<Keyboard> keyboard;
    std::unique_ptr<StandardStreams> streams;
};

// Opens the console: standard input and output where they are a terminal,
// else the process's terminal (/dev/tty) where it has one. Puts the terminal
// into raw mode for the run; Terminal::restore (or the terminal's
// destruction, or SIGTERM/SIGHUP) undoes it.
TerminalHost openTerminalHost();

// SIGINT is ignored for the whole run, so that Ctrl-C acts only as a key.
void ignoreInterruptSignal();
void restoreInterruptSignal();

}  // namespace tolmar::host
