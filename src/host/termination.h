#pragma once

// A request from outside to end the program while it runs (POSIX: SIGTERM
// or SIGHUP). Once deferTermination() has been called, such a request is
// only noted; the program notices it at the next checkTermination() (each
// block the file layer reads, every wait for a key or for input) and
// unwinds as Termination, so that the open files are closed and the
// terminal put back before the process ends the way it was asked to. A
// second request while the program is still unwinding ends it at once, with
// the terminal put back.

namespace tolmar::host {

struct Termination {
    int signal;  // the backend's own code for the request
};

void deferTermination();

// Whether an interrupt (POSIX: SIGINT; Windows: Ctrl-C and Ctrl-Break) is
// such a request too, as for a run without the console; by default it is
// not (the dialogue reads Ctrl-C as a key). An interrupt ignored at start
// stays ignored.
void setInterruptEnds(bool ends);

// Raises Termination if a request to end has arrived.
void checkTermination();

// Ends the process the way the request asked (POSIX: by the signal, with its
// default action).
[[noreturn]] void endByTermination(int signal);

}  // namespace tolmar::host
