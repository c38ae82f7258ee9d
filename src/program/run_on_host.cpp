#include "program/run_on_host.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "common/run_error.h"
#include "console/console.h"
#include "failure/report.h"
#include "failure/run_program.h"
#include "host/host_files.h"
#include "host/terminal_host.h"
#include "host/termination.h"
#include "program/file_conversion.h"
#include "textfile/file_table.h"

namespace tolmar::program {
namespace {

constexpr int exitFailure = 255;

// Memory held back from the start. The first allocation that fails gives
// it up and fails as it would have: the bad_alloc raised then, the report,
// and putting the terminal back find room where no more can be had.
constexpr std::size_t memoryReserveSize = 64 * 1024;
void* memoryReserve = nullptr;

void giveUpMemoryReserve() {
    std::free(memoryReserve);
    memoryReserve = nullptr;
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
}

bool holdMemoryReserve() {
    memoryReserve = std::malloc(memoryReserveSize);
    if (memoryReserve == nullptr) return false;
    std::set_new_handler(giveUpMemoryReserve);
    return true;
}

// Memory ran out before the console was set up, or while it was: the report
// of error 7, with nothing more allocated, the terminal already given back.
int reportNoMemoryAtStart() {
    failure::ReportBuffer buffer;
    host::writeWithoutConsole(failure::failureReport(RunError(7, Site::startUp), buffer));
    return exitFailure;
}

int runWired() {
    host::TerminalHost terminalHost = host::openTerminalHost();
    const std::unique_ptr<host::FileSystem> fileSystem = host::openHostFileSystem();
    console::Console console(terminalHost.terminal.get(), terminalHost.keyboard.get(),
                             *terminalHost.streams);
    textfile::FileTable files(*fileSystem, terminalHost.keyboard.get());
    host::deferTermination();
    try {
        return failure::runProgram(console, files, terminalHost.consoleOfItsOwn);
    } catch (const host::Termination& termination) {
        // Ended by SIGTERM, SIGHUP, SIGQUIT or the like: keep what was written, put the
        // terminal back, and end by that signal so that the caller sees it.
        while (files.openCount() > 0) {
            try {
                files.closeAll();
            } catch (const RunError&) {
                // Nothing is reported on the way out; the file is closed.
            }
        }
        console.endRow();
        console.restoreConsole();
        host::endByTermination(termination.signal);
    }
}

// The same for the conversion of a file named on the command line.
int reportNoMemoryForFile(const std::string& source) {
    writeOnStandardError(reportFor(source, 7));
    return exitConversionFailed;
}

}  // namespace

int runOnTheHost(const CommandLine& commandLine) {
    if (commandLine.request == CommandLineRequest::convert) {
        if (!holdMemoryReserve()) return reportNoMemoryForFile(commandLine.source);
        try {
            return runFileConversion(commandLine.source, commandLine.output);
        } catch (const std::bad_alloc&) {
            return reportNoMemoryForFile(commandLine.source);
        }
    }
    if (!holdMemoryReserve()) return reportNoMemoryAtStart();
    try {
        return runWired();
    } catch (const std::bad_alloc&) {
        // The run reports its own shortage: this one came while the console
        // and the files were set up, before there was a screen to report on.
        return reportNoMemoryAtStart();
    }
}

}  // namespace tolmar::program
