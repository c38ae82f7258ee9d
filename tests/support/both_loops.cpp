/*
 * Runs one source through either conversion loop on an in-memory disk and gathers what the run
 * leaves behind. Each run first drops the records and faults of the run before and resets the two
 * files, then opens them, arms the space limit and the fault, converts and closes. An error from
 * any of these steps ends in the result as its number, so two runs can be compared field by field.
 */
#include "support/both_loops.h"

#include "common/run_error.h"
#include "common/text_line.h"
#include "conversion/convert_source.h"
#include "support/reference_loop.h"

namespace tolmar::testing {

namespace {
const std::string sourcePath = "/work/SOURCE.SCM";
const std::string outputPath = "/work/OUTPUT.SCA";
}  // namespace

LoopRig::LoopRig() : disk_("/work"), files_(disk_) {}

LoopResult LoopRig::convert(Loop loop, const std::string& source, std::optional<std::size_t> space,
                            std::optional<LoopFault> fault) {
    // A fault armed for the last run but never met would otherwise strike in this one.
    disk_.forgetRuns();
    disk_.erase(outputPath);
    disk_.addFile(sourcePath, source);
    LoopResult result;
    try {
        files_.openForReading(1, "SOURCE.SCM");
        files_.openForWriting(2, "OUTPUT.SCA");
        // Armed only once both files are open, so skip counts from here: with 0, the first such
        // call of the conversion or the closing fails.
        if (space) disk_.limitSpace(*space);
        if (fault) disk_.failOn(fault->operation, fault->fault, fault->skip);
        if (loop == Loop::blocks) {
            TextLine line;
            TextLine rewritten;
            conversion::convertSource(files_, 1, 2, line, rewritten);
        } else {
            convertSourceLineByLine(files_, 1, 2);
        }
        files_.closeAll();
    } catch (const RunError& error) {
        result.error = error.number();
        // As the program ends after a failure: what is open is closed.
        try {
            files_.closeAll();
        } catch (const RunError&) {
        }
    }
    if (files_.openCount() != 0) result.error = -1;  // a file left open: never the same as a sound run
    // content() throws for a path that is not there, and a run may fail before the output exists.
    result.output = disk_.exists(outputPath) ? disk_.content(outputPath) : std::string();
    result.calls = disk_.calls();
    result.readSizes = disk_.readSizes();
    result.writeSizes = disk_.writeSizes();
    return result;
}

LoopResult convertOnFakeDisk(Loop loop, const std::string& source, std::optional<std::size_t> space,
                             std::optional<LoopFault> fault) {
    LoopRig rig;
    return rig.convert(loop, source, space, fault);
}

}  // namespace tolmar::testing
