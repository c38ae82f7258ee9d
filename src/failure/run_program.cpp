#include "failure/run_program.h"

#include <new>
#include <string_view>

#include "common/run_error.h"
#include "console/console.h"
#include "dialogue/run_conversion.h"
#include "failure/report.h"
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
        dialogue::runConversion(console, files);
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

}  // namespace tolmar::failure
