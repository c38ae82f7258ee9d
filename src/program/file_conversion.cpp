/*
 * Converts one source into one output through a FileTable and turns what goes wrong into
 * diagnostics and an exit status. convertFile opens both ends, runs convertSource, closes the
 * table and only then commits the replaced output; a RunError or a lack of memory ends up in the
 * result, while host::Termination passes through to the caller. runFileConversion supplies the
 * real file system and then shows the result, either as lines on standard error or, through
 * holdWindow, on a console that waits for a key.
 */
#include "program/file_conversion.h"

#include <memory>
#include <new>
#include <string_view>

#include "common/error_text.h"
#include "common/run_error.h"
#include "common/text_line.h"
#include "console/console.h"
#include "conversion/convert_source.h"
#include "failure/run_program.h"
#include "host/host_files.h"
#include "host/terminal_cp437.h"
#include "host/terminal_host.h"
#include "host/termination.h"
#include "textfile/file_table.h"
#include "textfile/replaced_output.h"

namespace tolmar::program {
namespace {

using conversion::outputFile;
using conversion::outputName;
using conversion::sourceFile;

constexpr std::string_view standardStream = "-";

// The failures of the source's side; the rest are the output's.
bool aboutTheSource(Site site) {
    // convertLine counts as the source's side because it is a line read from there that could not
    // be converted. The site decides only which name the report carries.
    return site == Site::openForReading || site == Site::readLine || site == Site::atEndOfData ||
           site == Site::convertLine;
}

Diagnostic lfWarning(const std::string& source) {
    // Standard input has no file to name, so its advice is the bare filter, to be put into the
    // pipe.
    const std::string mend = source == standardStream ? "sed 's/$/\\r/'" : "sed 's/$/\\r/' '" + source + "' > NEW.SCM";
    return {source, "warning: its lines end in LF alone and are read as one line, as DOS reads them; "
                    "make them CR LF first: " + mend};
}

std::string diagnosticPrefix(const Diagnostic& diagnostic) {
    return "tolmar: " + diagnostic.name + ": ";
}

// Alone on a console of its own, which goes away with the program: what
// became of the source stays on it until a key is pressed.
void holdWindow(const FileConversionResult& result, const std::string& source) {
    host::setInterruptEnds(false);  // at the key prompt Ctrl-C is a key
    host::TerminalHost terminalHost = host::openTerminalHost();
    console::Console console(terminalHost.terminal.get(), terminalHost.keyboard.get(), *terminalHost.streams);
    try {
        std::string text;
        for (const Diagnostic& diagnostic : result.diagnostics) {
            if (!text.empty()) text += "\r\n";
            // Only the prefix is converted, as it holds a host path; the text is in code page 437
            // already.
            text += host::cp437FromUtf8(diagnosticPrefix(diagnostic)) + diagnostic.text;
        }
        // A warning alone leaves the status at exitConverted, so this line can follow one.
        if (result.status == exitConverted) {
            if (!text.empty()) text += "\r\n";
            text += "FERTIG! " + host::cp437FromUtf8(source) + " umgesetzt in " + host::cp437FromUtf8(result.output);
        }
        console.clearScreen();
        console.writeOutput(text);
        failure::awaitKeyAtExit(console);
        console.restoreConsole();
    } catch (const host::Termination& termination) {
        // The window closed while it waited.
        console.restoreConsole();
        host::endByTermination(termination.signal);
    }
}

}  // namespace

Diagnostic reportFor(const std::string& name, int number) {
    // Number 53, for example, gives the table's text followed by " (53)".
    return {name, std::string(errorText(number)) + " (" + std::to_string(number) + ")"};
}

void writeOnStandardError(const Diagnostic& diagnostic) {
    host::writeDiagnostic(diagnosticPrefix(diagnostic), diagnostic.text);
}

FileConversionResult convertFile(host::FileSystem& fileSystem, const std::string& source,
                                 const std::optional<std::string>& output) {
    FileConversionResult result;
    const bool fromStandardInput = source == standardStream;
    // "-" is not a path to look beside, so standard input passes an empty one instead.
    result.output = output ? *output : fileSystem.pathBeside(fromStandardInput ? std::string() : source, outputName);
    const bool toStandardOutput = output && *output == standardStream;

    // Made before the table, so that the table has closed the new file when
    // this removes it.
    textfile::ReplacedOutput replaced(fileSystem, result.output);
    textfile::FileTable files(fileSystem);
    bool warned = false;
    const auto warnOfLfLineEnds = [&] {
        // The table answers false for a file that is not open, so this must run before closeAll.
        // The flag prevents a second warning when closeAll or commit fails after the first.
        if (warned || !files.readLfInLine(sourceFile)) return;
        result.diagnostics.push_back(lfWarning(source));
        warned = true;
    };
    const auto fail = [&](const RunError& error) {
        // The warning goes in ahead of the report, since fail may be reached before the regular
        // call below.
        warnOfLfLineEnds();
        result.diagnostics.push_back(reportFor(aboutTheSource(error.site()) ? source : result.output, error.number()));
        result.status = exitConversionFailed;
    };
    try {
        // The source is opened first: if it is missing, the run fails before the output is
        // touched.
        if (fromStandardInput) {
            files.openStandardStream(sourceFile, host::StandardStream::input);
        } else {
            files.openHostFileForReading(sourceFile, source);
        }
        if (toStandardOutput) {
            files.openStandardStream(outputFile, host::StandardStream::output);
        } else {
            replaced.open(files, outputFile, sourceFile);
        }
        TextLine line;
        TextLine rewritten;
        conversion::convertSource(files, sourceFile, outputFile, line, rewritten);
        warnOfLfLineEnds();
        // Closing can still fail, for instance on a full medium. The exception then skips commit,
        // and the old output stays.
        files.closeAll();
        replaced.commit();
    } catch (const RunError& error) {
        fail(error);
    } catch (const std::bad_alloc&) {
        // Memory ran out where no operation names its own number for it.
        fail(RunError(14));
    }
    return result;
}

int runFileConversion(const std::string& source, const std::optional<std::string>& output) {
    const std::unique_ptr<host::FileSystem> fileSystem = host::openHostFileSystem();
    host::deferTermination();
    host::setInterruptEnds(true);
    FileConversionResult result;
    try {
        result = convertFile(*fileSystem, source, output);
    } catch (const host::Termination& termination) {
        // The old output is whole and the new file gone: end as asked.
        host::endByTermination(termination.signal);
    }
    if (host::consoleOfItsOwn()) {
        holdWindow(result, source);
    } else {
        // A conversion without diagnostics prints nothing here.
        for (const Diagnostic& diagnostic : result.diagnostics) writeOnStandardError(diagnostic);
    }
    return result.status;
}

}  // namespace tolmar::program
