#pragma once

// Signals on a POSIX host: SIGTERM and SIGHUP noted for the program to act
// on (see host/termination.h), or, where it cannot, the terminal put back
// by the handler before the process ends; SIGINT ignored for the run.

#include <termios.h>

namespace tolmar::host {

// Installs the SIGTERM/SIGHUP handlers once.
void installTerminationHandlers();

// The terminal the handler puts back, and the mode it had before the run.
// Installs the handlers.
void watchTerminal(int fd, const termios& original);
// Whether the watched terminal is in raw mode now and must be put back.
void setTerminalTaken(bool taken);
// Where the handler leaves the cursor.
void noteCursor(int row, int column);

// A descriptor that becomes readable when a termination signal arrives, for
// waits that poll; -1 while termination is not deferred.
int terminationWakeFd();

// SIGINT is ignored while the console is open, so that Ctrl-C acts only as
// a key.
void ignoreInterruptSignal();
void restoreInterruptSignal();

}  // namespace tolmar::host
