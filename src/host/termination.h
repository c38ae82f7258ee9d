#pragma once

// SIGTERM and SIGHUP while the program runs. Once deferTermination() has been
// called, such a signal is only noted; the program notices it at the next
// checkTermination() (each line of the conversion, every wait for a key or
// for input) and unwinds as Termination, so that the open files are closed
// and the terminal put back before the process ends by that same signal. A
// second signal while the program is still unwinding ends it at once, with
// the terminal put back.

namespace tolmar::host {

struct Termination {
    int signal;
};

void deferTermination();

// Raises Termination if a termination signal has arrived.
void checkTermination();

// A descriptor that becomes readable when a termination signal arrives, for
// waits that poll; -1 while termination is not deferred.
int terminationWakeFd();

// Ends the process by the signal, with its default action.
[[noreturn]] void endByTermination(int signal);

}  // namespace tolmar::host
