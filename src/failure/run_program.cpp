#include "failure/run_program.h"

#include <cstdlib>
#include <new>
#include <string_view>

#include "common/run_error.h"
#include "console/console.h"
#include "conversion/run.h"
#include "failure/report.h"
#include "host/host_files.h"
#include "host/terminal_host.h"
#include "host/termination.h"
#include "textfile/file_table.h"

namespace tolmar::failure {
namespace {

constexpr int exitNormal = 0;
constexpr int exitFailure = 255;

// \x81 is u-umlaut in code page 437.
constexpr std::string_view keyPrompt = "Beliebige Taste zum Fortfahren dr\x81" "cken";

bool keyPromptApplies(const console::Console& console) {
    return console.inputIsConsole() && console.outputIsConsole();
}

// Closes every open file. A failure while closing is reported like any
// other, and the files not yet closed are then closed in turn. Returns true
// if any close failed.
bool closeAllReporting(console::Console& console, textfile::FileTable& files) {
    bool failed = false;
    for (;;) {
        try {
            files.closeAll();
            return failed;
        } catch (const RunError& error) {
            console.writeOutput(failureReport(error));
            failed = true;
        }
    }
}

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
    ReportBuffer buffer;
    host::writeWithoutConsole(failureReport(RunError(7, Site::startUp), buffer));
    return exitFailure;
}

int finish(console::Console& console, bool showKeyPrompt, int status) {
    if (showKeyPrompt && keyPromptApplies(console)) {
        awaitKeyAtExit(console);
    }
    console.restoreConsole();
    return status;
}

}  // namespace

void awaitKeyAtExit(console::Console& console) {
    console.writeOutput("\r\n");
    console.writeOutput(keyPrompt);
    console.pause();
    // A key typed before or during the pause must not end the wait.
    console.discardKeys();
    console.waitForKey();
    // The rest of a key that sends several codes.
    console.discardKeys();
    console.writeOutput("\r\n");
}

int reportRunError(console::Console& console, textfile::FileTable& files, const RunError& error) {
    console.writeOutput(failureReport(error));
    closeAllReporting(console, files);
    return finish(console, true, exitFailure);
}

int reportInterruption(console::Console& console, textfile::FileTable& files) {
    const bool closeFailed = closeAllReporting(console, files);
    return finish(console, true, closeFailed ? exitFailure : exitNormal);
}

int runProgram(console::Console& console, textfile::FileTable& files, bool keepWindow) {
    try {
        conversion::runConversion(console, files);
    } catch (const RunError& error) {
        return reportRunError(console, files, error);
    } catch (const Interruption&) {
        return reportInterruption(console, files);
    } catch (const std::bad_alloc&) {
        // Memory ran out where no operation names its own number for it.
        return reportRunError(console, files, RunError(14));
    }
    // After a normal run nothing is open any more; should a close still
    // fail, that is a failure like any other.
    const bool closeFailed = closeAllReporting(console, files);
    return finish(console, closeFailed || keepWindow, closeFailed ? exitFailure : exitNormal);
}

namespace {

int runOnTheHost() {
    host::TerminalHost terminalHost = host::openTerminalHost();
    const std::unique_ptr<host::FileSystem> fileSystem = host::openHostFileSystem();
    console::Console console(terminalHost.terminal.get(), terminalHost.keyboard.get(),
                             *terminalHost.streams);
    textfile::FileTable files(*fileSystem, terminalHost.keyboard.get());
    host::deferTermination();
    try {
        return runProgram(console, files, terminalHost.consoleOfItsOwn);
    } catch (const host::Termination& termination) {
        // Ended by SIGTERM, SIGHUP or SIGQUIT: keep what was written, put the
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

}  // namespace

int runProgram() {
    if (!holdMemoryReserve()) return reportNoMemoryAtStart();
    try {
        return runOnTheHost();
    } catch (const std::bad_alloc&) {
        // The run reports its own shortage: this one came while the console
        // and the files were set up, before there was a screen to report on.
        return reportNoMemoryAtStart();
    }
}

}  // namespace tolmar::failure
