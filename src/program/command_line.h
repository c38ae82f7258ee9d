#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tolmar::program {

// tolmar takes no arguments for its work. Only --help and --version are
// answered, as every Unix user tries them first; any other argument is
// ignored, as it always was.
enum class CommandLineRequest { run, help, version };

// The first of --help and --version among the arguments (without the
// program name) decides; without either the program runs.
CommandLineRequest readCommandLine(std::span<const char* const> arguments);

// The host --help speaks of: its tools for line ends and where more is to
// be read differ.
enum class HelpHost { posix, windows };
constexpr HelpHost thisHost = TOLMAR_WINDOWS_HOST ? HelpHost::windows : HelpHost::posix;

std::string_view helpText(HelpHost host = thisHost);
std::string versionText();

// From main: prints the answer to --help or --version on standard output
// and gives the exit status (255 where it could not be written); nothing
// where the program is to run. Touches neither the terminal nor a file.
std::optional<int> answerCommandLine(int argc, const char* const argv[]);

}  // namespace tolmar::program
