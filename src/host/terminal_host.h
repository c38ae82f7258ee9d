#pragma once

// The console's host objects as the program entry makes them.

#include <memory>
#include <string_view>

#include "host/keyboard_interface.h"
#include "host/terminal_interface.h"

namespace tolmar::host {

// What else the backend changed for the run (POSIX: SIGINT ignored), put
// back when it is destroyed.
class ConsoleSettings {
public:
    virtual ~ConsoleSettings() = default;
};

struct TerminalHost {
    // Destroyed last, once the terminal has been given back.
    std::unique_ptr<ConsoleSettings> settings;
    // Null where there is no terminal at all (no screen, no keyboard). The
    // keyboard outlives the terminal, which may read it while it is given
    // back (POSIX: the terminal's replies still due).
    std::unique_ptr<Keyboard> keyboard;
    std::unique_ptr<Terminal> terminal;
    std::unique_ptr<StandardStreams> streams;
    // The console belongs to this process alone and goes away as it ends
    // (Windows: a window of its own, as a double click in Explorer opens
    // it). POSIX: never.
    bool consoleOfItsOwn = false;
};

// Opens the console: standard input and output where they are the console,
// else the process's console where it has one (POSIX: only where one of the
// two is the terminal; where neither is, it is left alone). Puts the console
// into raw mode for the run; Terminal::restore (or the terminal's
// destruction, or a termination signal) undoes it. Ctrl-C and Ctrl-Break
// are keys for the whole run, never a signal to the process.
TerminalHost openTerminalHost();

// Writes bytes of code page 437 to standard output where the console could
// not be set up at all (memory ran out at the start): allocates nothing,
// and shows them as glyphs where standard output is a terminal.
void writeWithoutConsole(std::string_view cp437) noexcept;

}  // namespace tolmar::host
