#pragma once

#include "common/run_error.h"

namespace tolmar::console {
class Console;
}
namespace tolmar::textfile {
class FileTable;
}

namespace tolmar::failure {

// The program's entry on a console and a file table that the caller made
// (program::runOnTheHost makes them for the real host): runs the dialogue
// and carries out the ending. Returns the exit status (0 or 255).
// keepWindow: the console goes away with the program, so the key prompt
// follows the closing screen too, where it applies.
int runProgram(console::Console& console, textfile::FileTable& files, bool keepWindow = false);

// The endings; each closes the open files, shows the key prompt where it
// applies, puts the console back and returns the exit status.
int reportRunError(console::Console& console, textfile::FileTable& files, const RunError& error);
int reportInterruption(console::Console& console, textfile::FileTable& files);

// The key prompt before the program ends after a failure or an interruption.
void awaitKeyAtExit(console::Console& console);

}  // namespace tolmar::failure
