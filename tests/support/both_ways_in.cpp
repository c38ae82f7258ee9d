/*
 * Brings both ways of converting down to one error number, so that their outcomes can be compared.
 * One function drives the dialogue with typed keys and catches what it raises; the other reads the
 * number back out of the diagnostics' text.
 */
#include "support/both_ways_in.h"

#include "common/error_text.h"
#include "common/run_error.h"
#include "dialogue/run_conversion.h"
#include "support/console_terminal_rig.h"
#include "textfile/file_table.h"

namespace tolmar::testing {

int runDialogue(host::FileSystem& fileSystem, const std::string& name) {
    ConsoleRig rig(typed(name) + enterKey);
    textfile::FileTable files(fileSystem);
    int error = 0;
    try {
        dialogue::runConversion(rig.console, files);
    } catch (const RunError& raised) {
        error = raised.number();
    }
    // As the program ends: what is open is closed, and kept.
    while (files.openCount() > 0) {
        // A close that throws does not end the loop: closing is asked for again until nothing is
        // open, and its errors leave the number to be returned as it was.
        try {
            files.closeAll();
        } catch (const RunError&) {
        }
    }
    return error;
}

int reportedError(const program::FileConversionResult& result) {
    if (result.status == program::exitConverted) return 0;
    int reports = 0;
    int number = -1;
    for (const program::Diagnostic& diagnostic : result.diagnostics) {
        // The last " (" counts, as the text before may hold one too. In "TEXT (53)" it is found at
        // 4, and the number is read from 6 on, up to the bracket.
        const std::size_t open = diagnostic.text.rfind(" (");
        if (open == std::string::npos || diagnostic.text.starts_with("warning:")) continue;
        ++reports;
        number = std::stoi(diagnostic.text.substr(open + 2));
        // The whole line is built again from the number, so a wrong text or anything behind the
        // bracket gives -1.
        if (diagnostic.text != std::string(errorText(number)) + " (" + std::to_string(number) + ")") return -1;
    }
    return reports == 1 ? number : -1;
}

}  // namespace tolmar::testing
