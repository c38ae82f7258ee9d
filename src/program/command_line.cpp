#include "program/command_line.h"

#include <cstdio>
#include <string>

namespace tolmar::program {
namespace {

constexpr int exitNormal = 0;
constexpr int exitFailure = 255;

// Plain ASCII: it goes to whatever standard output is, not to the console.
// The parts on line ends and on where to read more speak of the host's own
// tools: Windows has no man page and no unix2dos.
constexpr std::string_view helpHead =
    "Usage: tolmar [--help | --version]\n"
    "\n"
    "Prepares an SCM scenery source for FS2000. Started in the folder of the\n"
    "source, tolmar shows a German banner and asks \"Datei ? \" (file?) for the\n"
    "name of one source file, then writes a converted copy to OUTPUT.SCA in the\n"
    "current folder (an existing OUTPUT.SCA is overwritten, hand edits too):\n"
    "  - a LayerCall line gets NewNr in place of its layer number, with the\n"
    "    marker line \";NeueLayNr \" above it; replace NewNr by hand with the\n"
    "    layer you want (for FS2000 a multiple of 4);\n"
    "  - a RefPoint line without \" E= \" or \" e= \" gets \" E= 0.0 )\".\n";

constexpr std::string_view posixLineEnds =
    "Lines must end in CR LF: a source whose lines end in LF alone is read as\n"
    "one line, so its lines are not converted. Turn it into CR LF first, with\n"
    "unix2dos NAME.SCM, or sed 's/$/\\r/' name.scm > NAME.SCM.\n";

constexpr std::string_view windowsLineEnds =
    "Lines must end in CR LF, the Windows line end: a source whose lines end in\n"
    "LF alone is read as one line, so its lines are not converted. Notepad\n"
    "names the line ends in its status bar: \"Windows (CRLF)\" is right; for\n"
    "\"Unix (LF)\" make a CR LF copy first, in PowerShell with\n"
    "  Get-Content -Encoding Oem see.scm | Set-Content -Encoding Oem SEE2.SCM\n";

constexpr std::string_view helpMiddle =
    "\n"
    "Keys at the question: Enter ends the answer; Left, Right, Home, End,\n"
    "Ctrl-Left, Ctrl-Right, Backspace, Del, Ins (insert or overwrite), Tab,\n"
    "Esc (clear), Ctrl-End (cut); Ctrl-C ends the program (*Unterbrochen*).\n"
    "\n"
    "Exit status: 0 after FERTIG! or Ctrl-C at the question; 255 after a\n"
    "failure, reported on one line in German: the error's text and where it\n"
    "arose (the papers named below list each text with its cause and remedy).\n"
    "\n"
    "Options (any other argument is ignored):\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n";

constexpr std::string_view posixMore = "More in: man tolmar (from the tarball: man ./tolmar.1)\n";
constexpr std::string_view windowsMore = "More in: README.txt, beside tolmar.exe in its zip\n";

const std::string& helpFor(HelpHost host) {
    static const std::string posix =
        std::string(helpHead) + std::string(posixLineEnds) + std::string(helpMiddle) + std::string(posixMore);
    static const std::string windows =
        std::string(helpHead) + std::string(windowsLineEnds) + std::string(helpMiddle) + std::string(windowsMore);
    return host == HelpHost::windows ? windows : posix;
}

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

std::string_view helpText(HelpHost host) {
    return helpFor(host);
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
