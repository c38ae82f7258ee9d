#pragma once

#include "program/command_line.h"

namespace tolmar::program {

// The program's entry on the real host. For the dialogue: makes the
// terminal, keyboard and file system of the platform, runs the dialogue on
// them and ends it in one of its ways (also by a termination signal). For a
// source named on the command line: converts it with the file system alone.
// Returns the exit status.
int runOnTheHost(const CommandLine& commandLine);

}  // namespace tolmar::program
