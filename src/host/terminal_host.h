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

// Whether the program has a console to itself that goes away as it ends
// (Windows: started from Explorer, alone in a window of its own). POSIX:
// never. Asks nothing of the terminal and changes none of its modes.
bool consoleOfItsOwn();

// One line on standard error, for a run without the console: hostText (a
// host path among it, as the host spells it) as it stands, then the code
// page 437 text as the user reads it where standard error goes: POSIX in
// the locale's character set, a terminal or a log alike; Windows as the
// console's own characters, or as code page 437 bytes where standard error
// is redirected. Then a line end.
void writeDiagnostic(std::string_view hostText, std::string_view cp437);

// Writes bytes of code page 437 to standard output where the console could
// not be set up at all (memory ran out at the start): allocates nothing,
// and shows them as glyphs where standard output is a terminal.
void writeWithoutConsole(std::string_view cp437) noexcept;

}  // namespace tolmar::host
