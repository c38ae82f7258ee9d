#pragma once

namespace tolmar::host {

// Called from the SIGTERM/SIGHUP handler: notes the signal for the program to
// act on and returns true, or returns false where the handler must end the
// process at once (termination not deferred, or a second signal).
// Async-signal-safe.
bool noteTermination(int signal);

}  // namespace tolmar::host
