#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolmar::program {

// Without arguments tolmar is the dialogue. --help and --version are
// answered wherever they stand, as every Unix user tries them first.
// Otherwise the arguments name one source to convert without the dialogue:
//   tolmar [-o OUTPUT | --output OUTPUT] SOURCE
// "-" as SOURCE is standard input, as OUTPUT standard output; "--" ends the
// options, so that a source may begin with "-".
enum class CommandLineRequest { dialogue, help, version, convert, usageError };

struct CommandLine {
    CommandLineRequest request = CommandLineRequest::dialogue;
    // For convert: host paths as the host gave them. No output: OUTPUT.SCA
    // in the source's folder.
    std::string source;
    std::optional<std::string> output;
    // For usageError: what is wrong, in a few words.
    std::string problem;
};

// The arguments without the program's name.
CommandLine readCommandLine(std::span<const std::string> arguments);

// The host --help speaks of: its tools for line ends, its examples and
// where more is to be read differ.
enum class HelpHost { posix, windows };
constexpr HelpHost thisHost = TOLMAR_WINDOWS_HOST ? HelpHost::windows : HelpHost::posix;

std::string_view helpText(HelpHost host = thisHost);
std::string versionText();
// The lines for standard error after a usage error.
std::string usageErrorText(std::string_view problem);

// The exit status of a usage error.
inline constexpr int exitUsageError = 2;

// From main: the arguments as host paths (on Windows the system's own,
// whatever characters they hold).
CommandLine readCommandLine(int argc, const char* const argv[]);

// Prints the answer to --help or --version on standard output, or the
// usage error on standard error, and gives the exit status (255 where the
// answer could not be written, 2 after a usage error); nothing where the
// program is to run. Touches neither the terminal nor a file.
std::optional<int> answerCommandLine(const CommandLine& commandLine);

}  // namespace tolmar::program
