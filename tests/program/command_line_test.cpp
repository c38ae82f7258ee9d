// The command line: the dialogue without arguments, --help and --version
// wherever they stand, otherwise one source to convert, and what is printed.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "program/command_line.h"

namespace tolmar::program {
namespace {

// Help or the version wins over an unknown option and over a source in the same line, so "-x
// --help" is help and not a usage error. Spelling is exact: "-h", "--HELP" and "--help=x" are
// usage errors, while "help" without dashes is taken for a source.
TEST(CommandLine, HelpAndVersionAreAnsweredWhereverTheyStandTheFirstOfThemDecides) {
    using enum CommandLineRequest;
    const struct {
        std::vector<std::string> arguments;
        CommandLineRequest request;
    } cases[] = {
        {{}, dialogue},
        {{"--help"}, help},
        {{"--version"}, version},
        {{"scene.scm", "--version"}, version},
        {{"-x", "--help"}, help},
        {{"--help", "--version"}, help},
        {{"--version", "--help"}, version},
        // Behind "--" they are names.
        {{"--", "--help"}, convert},
        {{"-h"}, usageError},
        {{"--HELP"}, usageError},
        {{"--help=x"}, usageError},
        {{"help"}, convert},
    };
    for (const auto& c : cases) {
        // Built for the failure message alone; the quotes make an empty argument visible and hold
        // one with blanks together.
        std::string shown;
        for (const std::string& argument : c.arguments) shown += " '" + argument + "'";
        EXPECT_EQ(readCommandLine(c.arguments).request, c.request) << shown;
    }
}

// One table serves both outcomes: a row with a source expects a conversion, a row without one
// expects a usage error with exactly the problem text given. The output's name may follow the
// option, stand behind "=" or be joined to "-o", and the option may come before or after the
// source.
TEST(CommandLine, OneSourceAndAtMostOneOutputOtherwiseAUsageError) {
    const struct {
        std::vector<std::string> arguments;
        std::string source;                // empty: a usage error
        std::optional<std::string> output;
        std::string problem;
    } cases[] = {
        {{"edam.scm"}, "edam.scm", std::nullopt, ""},
        {{"-"}, "-", std::nullopt, ""},
        {{"-o", "out.sca", "edam.scm"}, "edam.scm", "out.sca", ""},
        {{"edam.scm", "-o", "out.sca"}, "edam.scm", "out.sca", ""},
        {{"--output", "-", "-"}, "-", "-", ""},
        {{"--output=out.sca", "edam.scm"}, "edam.scm", "out.sca", ""},
        {{"-oout.sca", "edam.scm"}, "edam.scm", "out.sca", ""},
        {{"--", "-o"}, "-o", std::nullopt, ""},
        {{"-o", "x", "--", "-y.scm"}, "-y.scm", "x", ""},
        {{"M\xc3\xbcll.scm"}, "M\xc3\xbcll.scm", std::nullopt, ""},
        {{"-x", "edam.scm"}, "", std::nullopt, "unknown option -x"},
        {{"--out", "x", "edam.scm"}, "", std::nullopt, "unknown option --out"},
        {{"-o", "out.sca"}, "", std::nullopt, "no SOURCE"},
        {{"a.scm", "b.scm"}, "", std::nullopt, "more than one SOURCE: a.scm, b.scm"},
        {{"edam.scm", "-o"}, "", std::nullopt, "-o without a name"},
        {{"-o", "", "edam.scm"}, "", std::nullopt, "-o without a name"},
        {{"--output=", "edam.scm"}, "", std::nullopt, "--output= without a name"},
        {{"-o", "a", "-o", "b", "edam.scm"}, "", std::nullopt, "more than one OUTPUT"},
        {{""}, "", std::nullopt, "an empty SOURCE"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) shown += " '" + argument + "'";
        const CommandLine line = readCommandLine(c.arguments);
        // Usage errors are compared by request and problem, and the row ends here: what source and
        // output then hold is left open. Converting rows do not look at the problem.
        if (c.source.empty()) {
            EXPECT_EQ(line.request, CommandLineRequest::usageError) << shown;
            EXPECT_EQ(line.problem, c.problem) << shown;
            continue;
        }
        EXPECT_EQ(line.request, CommandLineRequest::convert) << shown;
        EXPECT_EQ(line.source, c.source) << shown;
        EXPECT_EQ(line.output, c.output) << shown;
    }
}

TEST(CommandLine, VersionIsTheNameAndTheBuildsVersion) {
    EXPECT_EQ(versionText(), std::string("tolmar ") + TOLMAR_VERSION + "\n");
    // With an empty TOLMAR_VERSION the comparison above would still hold, both sides being "tolmar
    // " and a line end.
    EXPECT_NE(std::string(TOLMAR_VERSION), "");
}

// Both texts are asked for by their HelpHost value, so either build checks the POSIX and the
// Windows help. The advice is tested in both directions: a host's own must be there, the other's
// must not.
TEST(CommandLine, HelpNamesTheOutputTheKeysTheExitStatusAndTheHostsOwnAdvice) {
    const struct {
        HelpHost host;
        std::vector<const char*> named;
        std::vector<const char*> notNamed;
    } hosts[] = {
        {HelpHost::posix, {"unix2dos", "man tolmar", "man ./tolmar.1", "%.sca: %.scm", "tolmar -o $@ $<"},
         {"Notepad", "README.txt", "tolmar.exe"}},
        {HelpHost::windows,
         {"Notepad", "Windows (CRLF)", "PowerShell", "README.txt", "for %f in (*.scm)", "ForEach-Object", "tolmar.exe"},
         {"man tolmar", "man ./", "unix2dos", "sed ", "Makefile"}},
    };
    for (const auto& h : hosts) {
        SCOPED_TRACE(h.host == HelpHost::windows ? "windows" : "posix");
        const std::string text(helpText(h.host));
        for (const char* part : {"Usage: tolmar", "[-o OUTPUT] SOURCE", "Datei ? ", "OUTPUT.SCA", "LF alone",
                                 "Ctrl-C", "Exit status", "255", "2 a usage error", "tolmar: NAME: TEXT (N)",
                                 "--version"}) {
            EXPECT_NE(text.find(part), std::string::npos) << part;
        }
        for (const char* part : h.named) EXPECT_NE(text.find(part), std::string::npos) << part;
        for (const char* part : h.notNamed) EXPECT_EQ(text.find(part), std::string::npos) << part;
        // A report holds a text and a place, no error number.
        EXPECT_EQ(text.find("with its error number"), std::string::npos);
        // Plain ASCII lines that fit a terminal of 80 columns.
        std::size_t start = 0;
        // Each round measures one line without its line end and moves start behind it: for
        // "ab\ncd\n" start goes 0, 3, 6. Text after the last line end is not measured here, which
        // is why the check below wants start to equal the size.
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
        }
        EXPECT_EQ(start, text.size()) << "the text ends with a line end";
        // Where char is signed, a byte above 0x7F is negative and fails the lower bound; where it
        // is unsigned, it fails the upper one. Tabs and CR are refused too.
        for (const char c : text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
    }
    EXPECT_EQ(helpText(), helpText(TOLMAR_WINDOWS_HOST ? HelpHost::windows : HelpHost::posix));
}

TEST(CommandLine, TheProgramsOwnNameIsNoArgument) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows takes the arguments from the process's own command line, not from argv";
#endif
    // An option in the place of the program's name shows that reading starts at the second
    // element; with a count of 1 nothing is left, and the result is the dialogue.
    const char* const named[] = {"--help", nullptr};
    EXPECT_EQ(readCommandLine(1, named).request, CommandLineRequest::dialogue);
    EXPECT_EQ(answerCommandLine(readCommandLine(1, named)), std::nullopt);
    const char* const source[] = {"tolmar", "scene.scm", nullptr};
    EXPECT_EQ(readCommandLine(2, source).source, "scene.scm");
    EXPECT_EQ(answerCommandLine(readCommandLine(2, source)), std::nullopt);
}

}  // namespace
}  // namespace tolmar::program
