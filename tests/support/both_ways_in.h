#pragma once

// The two ways in on one file system, for comparing them: the dialogue,
// with the source's name typed, and the conversion of a file named on the
// command line.

#include <string>

#include "host/file_system.h"
#include "program/file_conversion.h"

namespace tolmar::testing {

// Runs the dialogue with name typed at the question: OUTPUT.SCA in the
// working directory as it leaves it. The number of the error it ended
// with, 0 for none.
int runDialogue(host::FileSystem& fileSystem, const std::string& name);

// The error number of the conversion's report, 0 where it succeeded; -1
// where it failed without exactly one report, or with one that is no
// "TEXT (N)" of the error table.
int reportedError(const program::FileConversionResult& result);

}  // namespace tolmar::testing
