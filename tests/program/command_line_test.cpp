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

TEST(CommandLine, HelpNamesTheOutputTheKeysTheExitStatusAndTheManPage) {
    const std::string text(helpText());
    for (const char* part : {"Usage: tolmar", "Datei ? ", "OUTPUT.SCA", "LF alone", "unix2dos",
                             "Ctrl-C", "Exit status", "255", "--version", "man tolmar"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
    // Plain ASCII lines that fit a terminal of 80 columns.
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
    }
    EXPECT_EQ(start, text.size()) << "the text ends with a line end";
    for (const char c : text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
}

TEST(CommandLine, TheProgramsOwnNameIsNoArgument) {
    const char* const named[] = {"--help", nullptr};
    EXPECT_EQ(answerCommandLine(1, named), std::nullopt);
    const char* const ignored[] = {"tolmar", "scene.scm", nullptr};
    EXPECT_EQ(answerCommandLine(2, ignored), std::nullopt);
}

}  // namespace
}  // namespace tolmar::program
