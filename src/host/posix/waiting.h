#pragma once

// Every wait of the POSIX backend goes through here, so that none can hold
// off a signal the program acts on: a termination signal raises Termination
// (once), and a continue after a stop or a resize draws the screen anew
// before the wait goes on.

#include <functional>

#include "host/posix/signals_posix.h"

namespace tolmar::host {

// Waits until fd is ready for events (POLLIN, POLLOUT) or timeoutMs have
// passed (-1: no limit). Returns false when the time has passed.
bool waitUntilReady(int fd, short events, int timeoutMs);

// Waits for the time alone, with the same wakes.
void pauseFor(int timeoutMs);

// A terminal that has hung up: the system sends SIGHUP with it, but a read
// may see the end a moment before the signal comes. Waits briefly for it,
// so that the run ends by the signal as everywhere else; returns where it
// does not come (SIGHUP ignored).
void awaitHangUpSignal();

// open(2) of a file whose opening may wait, as a pipe's waits for its other
// end. Returns the descriptor, or -1 with errno set.
int openWaiting(const char* path, int flags);

// What draws the screen anew after a continue or a resize, told which;
// the terminal sets it.
void setResumeHandler(std::function<void(ScreenChange)> handler);

}  // namespace tolmar::host
