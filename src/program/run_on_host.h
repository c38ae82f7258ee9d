#pragma once

namespace tolmar::program {

// The program's entry on the real host: makes the terminal, keyboard and
// file system of the platform, runs the dialogue on them and ends it in one
// of its ways (also by a termination signal). Returns the exit status.
int runOnTheHost();

}  // namespace tolmar::program
