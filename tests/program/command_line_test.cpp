// --help and --version: which arguments ask for them, and what is printed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/command_line.h"

namespace tolmar::program {
namespace {

TEST(CommandLine, OnlyHelpAndVersionAreAnsweredTheFirstOfThemDecides) {
    using enum CommandLineRequest;
    const struct {
        std::vector<const char*> arguments;
        CommandLineRequest request;
    } cases[] = {
        {{}, run},
        {{"--help"}, help},
        {{"--version"}, version},
        {{"scene.scm", "--version"}, version},
        {{"--help", "--version"}, help},
        {{"--version", "--help"}, version},
        // Anything else is ignored, as before: the program runs.
        {{"-h"}, run},
        {{"-V"}, run},
        {{"--HELP"}, run},
        {{"--help=x"}, run},
        {{"--versions"}, run},
        {{"help"}, run},
        {{""}, run},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const char* argument : c.arguments) shown += std::string(" '") + argument + "'";
        EXPECT_EQ(readCommandLine(c.arguments), c.request) << shown;
    }
}

TEST(CommandLine, VersionIsTheNameAndTheBuildsVersion) {
    EXPECT_EQ(versionText(), std::string("tolmar ") + TOLMAR_VERSION + "\n");
    EXPECT_NE(std::string(TOLMAR_VERSION), "");
}

TEST(CommandLine, HelpNamesTheOutputTheKeysTheExitStatusAndTheHostsOwnAdvice) {
    const struct {
        HelpHost host;
        std::vector<const char*> named;
        std::vector<const char*> notNamed;
    } hosts[] = {
        {HelpHost::posix, {"unix2dos", "man tolmar", "man ./tolmar.1"}, {"Notepad", "README.txt"}},
        {HelpHost::windows, {"Notepad", "Windows (CRLF)", "PowerShell", "README.txt"}, {"man tolmar", "man ./", "unix2dos", "sed "}},
    };
    for (const auto& h : hosts) {
        SCOPED_TRACE(h.host == HelpHost::windows ? "windows" : "posix");
        const std::string text(helpText(h.host));
        for (const char* part : {"Usage: tolmar", "Datei ? ", "OUTPUT.SCA", "LF alone", "Ctrl-C", "Exit status",
                                 "255", "--version"}) {
            EXPECT_NE(text.find(part), std::string::npos) << part;
        }
        for (const char* part : h.named) EXPECT_NE(text.find(part), std::string::npos) << part;
        for (const char* part : h.notNamed) EXPECT_EQ(text.find(part), std::string::npos) << part;
        // A report holds a text and a place, no error number.
        EXPECT_EQ(text.find("with its error number"), std::string::npos);
        // Plain ASCII lines that fit a terminal of 80 columns.
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
        }
        EXPECT_EQ(start, text.size()) << "the text ends with a line end";
        for (const char c : text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
    }
    EXPECT_EQ(helpText(), helpText(TOLMAR_WINDOWS_HOST ? HelpHost::windows : HelpHost::posix));
}

TEST(CommandLine, TheProgramsOwnNameIsNoArgument) {
    const char* const named[] = {"--help", nullptr};
    EXPECT_EQ(answerCommandLine(1, named), std::nullopt);
    const char* const ignored[] = {"tolmar", "scene.scm", nullptr};
    EXPECT_EQ(answerCommandLine(2, ignored), std::nullopt);
}

}  // namespace
}  // namespace tolmar::program
