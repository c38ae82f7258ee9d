/*
 * Turns the program's arguments into a CommandLine and answers the requests that need no run. The
 * argc form of readCommandLine gets the words from the host layer and passes them to the span
 * form, which settles on one request or on a usage error with its problem text. answerCommandLine
 * then prints and gives an exit status, or gives nullopt so that the caller goes on with the
 * dialogue or the conversion. The help text is joined from parts common to both hosts and parts
 * for one of them.
 */
#include "program/command_line.h"

#include <cstdio>
#include <string>

#include "host/host_files.h"

namespace tolmar::program {
namespace {

constexpr int exitNormal = 0;
constexpr int exitFailure = 255;

// Plain ASCII: it goes to whatever standard output is, not to the console.
// The parts on line ends and on where to read more speak of the host's own
// tools: Windows has no man page and no unix2dos.
constexpr std::string_view helpHead =
    "Usage: tolmar                     the dialogue: asks for the source's name\n"
    "       tolmar [-o OUTPUT] SOURCE  converts SOURCE at once, for scripts\n"
    "       tolmar --help | --version\n"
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

// The blank lines between sections belong to the shared parts: this one and helpTail open with
// one, so the host's own parts need none.
constexpr std::string_view helpKeysAndSource =
    "\n"
    "Keys at the question: Enter ends the answer; Left, Right, Home, End,\n"
    "Ctrl-Left, Ctrl-Right, Backspace, Del, Ins (insert or overwrite), Tab,\n"
    "Esc (clear), Ctrl-End (cut); Ctrl-C ends the program (*Unterbrochen*).\n"
    "\n"
    "Given a SOURCE (any file name; - is standard input), tolmar converts it\n"
    "the same way with no screen and no question, to OUTPUT.SCA in the\n"
    "source's folder or to OUTPUT (- is standard output). The output is\n"
    "replaced only once the conversion has succeeded. A failure is one line on\n"
    "standard error, \"tolmar: NAME: TEXT (N)\", with the dialogue's German text\n"
    "and number; a source with lines in LF alone gets a warning there.\n";

constexpr std::string_view posixExamples =
    "  Makefile:    %.sca: %.scm\n"
    "               <Tab>tolmar -o $@ $<\n";

constexpr std::string_view windowsExamples =
    "  cmd:         for %f in (*.scm) do tolmar -o \"%~nf.sca\" \"%f\"\n"
    "               (in a batch file %%f and %%~nf)\n"
    "  PowerShell:  Get-ChildItem *.scm | ForEach-Object {\n"
    "                   tolmar -o ($_.BaseName + '.sca') $_.FullName }\n"
    "  Explorer:    drop an SCM file on tolmar.exe: OUTPUT.SCA beside it; the\n"
    "               window says what was written and waits for a key.\n";

constexpr std::string_view helpTail =
    "\n"
    "Exit status: 0 after FERTIG! or Ctrl-C at the question; 255 after a\n"
    "failure, reported on one line in German: the error's text and where it\n"
    "arose (the papers named below list each text with its cause and remedy).\n"
    "Given a SOURCE: 0 converted, 1 failed, 2 a usage error.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUTPUT  write the converted SOURCE to OUTPUT\n"
    "  --                   ends the options (a SOURCE that begins with -)\n"
    "  --help               show this text and exit\n"
    "  --version            show the version and exit\n"
    "\n";

constexpr std::string_view posixMore = "More in: man tolmar (from the tarball: man ./tolmar.1)\n";
constexpr std::string_view windowsMore = "More in: README.txt, beside tolmar.exe in its zip\n";

// Both texts are built at the first call and kept until the program ends. helpText hands out a
// view of them, which would dangle if this returned a string by value.
const std::string& helpFor(HelpHost host) {
    static const std::string posix = std::string(helpHead) + std::string(posixLineEnds) +
                                     std::string(helpKeysAndSource) + std::string(posixExamples) +
                                     std::string(helpTail) + std::string(posixMore);
    static const std::string windows = std::string(helpHead) + std::string(windowsLineEnds) +
                                       std::string(helpKeysAndSource) + std::string(windowsExamples) +
                                       std::string(helpTail) + std::string(windowsMore);
    return host == HelpHost::windows ? windows : posix;
}

// The bytes go out as they are, not as a printf format, so "%f" in the examples stays "%f". The
// flush is part of the test because a buffered write may fail only there, as on a full disk.
bool writeOut(std::string_view text, std::FILE* stream) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

// Starts from a fresh CommandLine, so a source or output read before the error is dropped.
CommandLine usageError(std::string problem) {
    CommandLine line;
    line.request = CommandLineRequest::usageError;
    line.problem = std::move(problem);
    return line;
}

}  // namespace

// The words must come without the program's own name, which would be taken for a SOURCE. No words
// at all give the default CommandLine.
CommandLine readCommandLine(std::span<const std::string> arguments) {
    CommandLine line;
    if (arguments.empty()) return line;
    // Help and version are looked for first, so they win over errors elsewhere: "--bad --help"
    // shows the help. The search stops at "--", after which "--help" is a file name.
    for (const std::string& word : arguments) {
        if (word == "--") break;
        if (word == "--help") return {CommandLineRequest::help, {}, {}, {}};
        if (word == "--version") return {CommandLineRequest::version, {}, {}, {}};
    }
    std::vector<std::string> sources;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // An empty word does not begin with "-", so it lands here and is refused.
        if (optionsEnded || word == "-" || !word.starts_with("-")) {
            if (word.empty()) return usageError("an empty SOURCE");
            sources.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<std::string> output;
        if (word == "-o" || word == "--output") {
            // The bounds test must come before the read of the next word. That word is the name
            // whatever it begins with, so "-o - a.scm" sets the output to "-"; stepping i over it
            // keeps it from being read again as a source.
            if (i + 1 == arguments.size() || arguments[i + 1].empty()) return usageError(word + " without a name");
            output = arguments[++i];
        } else if (word.starts_with("--output=")) {
            // 9 is the length of "--output=": "--output=a.sca" gives "a.sca".
            output = word.substr(9);
        } else if (word.starts_with("-o") && !word.starts_with("--")) {
            // The name may follow directly: "-oa.sca" gives "a.sca".
            output = word.substr(2);
        } else {
            return usageError("unknown option " + word);
        }
        // Reached with an empty name by "--output=" alone; a bare "-o" was dealt with above.
        if (output->empty()) return usageError(word + " without a name");
        // A second output is an error even if it repeats the first name.
        if (line.output) return usageError("more than one OUTPUT");
        line.output = std::move(output);
    }
    // Options without a source, such as "-o a.sca" or a lone "--", do not fall back to the
    // dialogue.
    if (sources.empty()) return usageError("no SOURCE");
    if (sources.size() > 1) return usageError("more than one SOURCE: " + sources[0] + ", " + sources[1]);
    line.request = CommandLineRequest::convert;
    line.source = std::move(sources[0]);
    return line;
}

CommandLine readCommandLine(int argc, const char* const argv[]) {
    // The span only views these strings, so the vector has to live until the other overload
    // returns.
    const std::vector<std::string> arguments = host::programArguments(argc, argv);
    return readCommandLine(std::span<const std::string>(arguments));
}

std::string_view helpText(HelpHost host) {
    return helpFor(host);
}

std::string versionText() {
    return std::string("tolmar ") + TOLMAR_VERSION + "\n";
}

std::string usageErrorText(std::string_view problem) {
    return "tolmar: " + std::string(problem) + "\nUsage: tolmar [-o OUTPUT] SOURCE (tolmar --help tells more)\n";
}

// An empty result means that nothing was printed and the caller has to run the request.
std::optional<int> answerCommandLine(const CommandLine& commandLine) {
    switch (commandLine.request) {
    case CommandLineRequest::help:
        return writeOut(helpText(), stdout) ? exitNormal : exitFailure;
    case CommandLineRequest::version:
        return writeOut(versionText(), stdout) ? exitNormal : exitFailure;
    case CommandLineRequest::usageError:
        // A failed write changes nothing here, as the status already reports an error.
        writeOut(usageErrorText(commandLine.problem), stderr);
        return exitUsageError;
    // A request that gets no case of its own also ends in nullopt and so is run.
    case CommandLineRequest::dialogue:
    case CommandLineRequest::convert:
        break;
    }
    return std::nullopt;
}

}  // namespace tolmar::program
