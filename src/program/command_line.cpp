#include "program/command_line.h"

#include <cstdio>

namespace tolmar::program {
namespace {

constexpr int exitNormal = 0;
constexpr int exitFailure = 255;

// Plain ASCII: it goes to whatever standard output is, not to the console.
constexpr std::string_view help =
    "Usage: tolmar [--help | --version]\n"
    "\n"
    "Prepares an SCM scenery source for FS2000. Started in the folder of the\n"
    "source, tolmar shows a German banner and asks \"Datei ? \" for the name of\n"
    "one source file, then writes a converted copy to OUTPUT.SCA in the current\n"
    "folder (an existing OUTPUT.SCA is overwritten):\n"
    "  - a LayerCall line gets NewNr in place of its layer number, with the\n"
    "    marker line \";NeueLayNr \" above it; replace NewNr by hand with the\n"
    "    layer you want (for FS2000 a multiple of 4);\n"
    "  - a RefPoint line without \" E= \" or \" e= \" gets \" E= 0.0 )\".\n"
    "Lines must end in CR LF: a source whose lines end in LF alone is read as\n"
    "one line, so its lines are not converted. Turn it into CR LF first, with\n"
    "unix2dos NAME.SCM, or sed 's/$/\\r/' name.scm > NAME.SCM.\n"
    "\n"
    "Keys at the question: Enter ends the answer; Left, Right, Home, End,\n"
    "Ctrl-Left, Ctrl-Right, Backspace, Del, Ins (insert or overwrite), Tab,\n"
    "Esc (clear), Ctrl-End (cut); Ctrl-C ends the program (*Unterbrochen*).\n"
    "\n"
    "Exit status: 0 after FERTIG! or Ctrl-C at the question; 255 after a\n"
    "failure, reported on one line in German with its error number.\n"
    "\n"
    "Options (any other argument is ignored):\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "More in: man tolmar\n";

bool writeOut(std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
}

}  // namespace

CommandLineRequest readCommandLine(std::span<const char* const> arguments) {
    for (const char* argument : arguments) {
        const std::string_view word = argument;
        if (word == "--help") return CommandLineRequest::help;
        if (word == "--version") return CommandLineRequest::version;
    }
    return CommandLineRequest::run;
}

std::string_view helpText() {
    return help;
}

std::string versionText() {
    return std::string("tolmar ") + TOLMAR_VERSION + "\n";
}

std::optional<int> answerCommandLine(int argc, const char* const argv[]) {
    const std::span<const char* const> arguments(argv, argc);
    switch (readCommandLine(arguments.subspan(arguments.empty() ? 0 : 1))) {
    case CommandLineRequest::help:
        return writeOut(helpText()) ? exitNormal : exitFailure;
    case CommandLineRequest::version:
        return writeOut(versionText()) ? exitNormal : exitFailure;
    case CommandLineRequest::run:
        break;
    }
    return std::nullopt;
}

}  // namespace tolmar::program
