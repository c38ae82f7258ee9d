#pragma once

// The conversion of a file named on the command line, for scripts,
// Makefiles and a file dropped on the program: the dialogue's conversion,
// byte for byte, with no screen and no question. Only the wiring differs:
// host paths in place of DOS names, the output replaced only once the run
// has succeeded, reports as lines on standard error.

#include <optional>
#include <string>
#include <vector>

namespace tolmar::host {
class FileSystem;
}

namespace tolmar::program {

inline constexpr int exitConverted = 0;
inline constexpr int exitConversionFailed = 1;

// A line for standard error: "tolmar: NAME: TEXT".
struct Diagnostic {
    std::string name;  // the host path it is about, as given ("-": a standard stream)
    std::string text;  // code page 437
    bool operator==(const Diagnostic&) const = default;
};

struct FileConversionResult {
    int status = exitConverted;
    std::string output;  // the host path written to, "-" for standard output
    std::vector<Diagnostic> diagnostics;  // the warning of LF line ends, then the report
};

// Converts source (a host path, "-" standard input) into output (none:
// OUTPUT.SCA in the source's folder, "-" standard output) on the file
// system given. A request to end leaves it as host::Termination, with the
// old output as it was and the new file removed.
FileConversionResult convertFile(host::FileSystem& fileSystem, const std::string& source,
                                 const std::optional<std::string>& output);

// The same on the real host: the lines on standard error, or, alone on a
// console of its own (a file dropped on the exe), on that console with the
// key prompt after them. Returns the exit status.
int runFileConversion(const std::string& source, const std::optional<std::string>& output);

// The report of the error number for a file, with the text of the dialogue's table.
Diagnostic reportFor(const std::string& name, int number);

// The line on the real host's standard error.
void writeOnStandardError(const Diagnostic& diagnostic);

}  // namespace tolmar::program
