#pragma once

// Signals on a POSIX host:
// - SIGTERM, SIGHUP and SIGQUIT, and the other signals whose default ends
//   the process (SIGUSR1, SIGUSR2, SIGALRM, SIGPROF, SIGVTALRM, SIGXCPU,
//   SIGPOLL, SIGPWR), are noted for the program to act on (see
//   host/termination.h): it closes its files, puts the terminal back and
//   ends by that signal. Where it cannot (a second signal), the handler puts
//   the terminal back itself before the process ends.
// - SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS and SIGTRAP: the handler
//   puts the terminal back, then the signal takes its default course (a
//   core dump).
// - SIGTSTP gives the terminal back before the process stops; SIGCONT takes
//   it again, where the process is in the foreground, and asks for the
//   screen to be drawn anew.
// - SIGWINCH: the terminal's size changed, and a terminal may reset its
//   modes with it (the scroll region): the screen must be set again.
// - SIGINT is ignored for the dialogue; a run without the console takes it
//   as it takes SIGTERM (setInterruptEnds).
// - The ending signals and SIGTSTP that were ignored at start (nohup,
//   a background job) are left ignored.
// - Wherever a handler puts the terminal back, it ends the cursor's row
//   first, so that what the shell writes next stands on a row of its own,
//   and erases the last row where the run drew on it (the key bar), as the
//   end of the run does; SIGCONT has the screen drawn anew, the bar too.

#include <termios.h>

namespace tolmar::host {

// Installs the handlers of the ending signals once.
void installTerminationHandlers();

// The terminal the handlers put back and take again, the mode it had before
// the run and the raw mode of the run; plain: it knows no escape sequences,
// and a handler sends it none. Installs the handlers, those of SIGTSTP,
// SIGCONT and SIGWINCH too.
void watchTerminal(int fd, const termios& original, const termios& raw, bool plain);
// Whether the watched terminal is in raw mode now and must be put back.
void setTerminalTaken(bool taken);
// Where the handler leaves the cursor; from column 2 on, it ends the row.
void noteCursor(int row, int column);
// What the terminal's last row (row) holds now: blank, or the run's text,
// which a handler erases.
void noteLastRow(int row, bool blank);
// The cursor form (a DECSCUSR number) the handler gives back.
void setStartCursorFormForSignals(int form);

// The read end of the self-pipe that every signal the program acts on makes
// readable, for waits that poll; -1 before deferTermination().
int signalWakeFd();
// Empties the self-pipe after a wait woke on it.
void drainSignalWake();
// What befell the terminal since the last call: taken again on SIGCONT
// (after a handler ended the cursor's row, or not), or resized. Either way
// the screen must be set and drawn anew.
enum class ScreenChange { none, resized, taken, takenAfterRowEnded };
ScreenChange takeScreenChange();

// SIGINT is ignored while the console is open, so that Ctrl-C acts only as
// a key.
void ignoreInterruptSignal();
void restoreInterruptSignal();

}  // namespace tolmar::host
