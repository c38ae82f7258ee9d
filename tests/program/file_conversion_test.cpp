// The conversion of a file named on the command line, on the fake host: the
// dialogue's bytes and error numbers, an output replaced only once the run
// has succeeded, the reports, and a host call failed at every place.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/error_text.h"
#include "program/file_conversion.h"
#include "support/both_ways_in.h"
#include "support/differential_sources.h"
#include "support/fake_file_system.h"
#include "textfile/file_table.h"

namespace tolmar::program {
namespace {

using host::FileFault;
using testing::FakeFileSystem;
using Operation = FakeFileSystem::Operation;

// Put into an output before a run; finding it again afterwards shows that the file was neither
// replaced nor cut.
const std::string oldOutput = "old output\r\n";

std::vector<testing::DifferentialSource> everyDifferentialSource() {
    std::vector<testing::DifferentialSource> all = testing::bytesAtEveryPlace();
    for (testing::DifferentialSource& source : testing::keywordAndLongLines()) all.push_back(std::move(source));
    return all;
}

// For every source of the differential tests: the dialogue's OUTPUT.SCA, or
// its error number with the old output left whole and nothing beside it.
TEST(FileConversion, GivesTheDialoguesBytesAndErrorForEveryDifferentialSource) {
    int failing = 0;
    for (const testing::DifferentialSource& c : everyDifferentialSource()) {
        // The dialogue gets a disk of its own: its OUTPUT.SCA serves as the model, and on a shared
        // disk it would upset the list of paths expected below.
        FakeFileSystem dialogueDisk("/work");
        dialogueDisk.addFile("/work/SOURCE.SCM", c.source);
        const int dialogueError = testing::runDialogue(dialogueDisk, "source.scm");

        FakeFileSystem disk("/work");
        disk.addFile("/work/SOURCE.SCM", c.source);
        disk.addFile("/work/out", oldOutput);
        const FileConversionResult result = convertFile(disk, "SOURCE.SCM", "out");
        ASSERT_EQ(testing::reportedError(result), dialogueError) << c.what;
        if (dialogueError == 0) {
            ASSERT_EQ(disk.content("/work/out"), dialogueDisk.content("/work/OUTPUT.SCA")) << c.what;
        } else {
            ++failing;
            ASSERT_EQ(disk.content("/work/out"), oldOutput) << c.what;
        }
        // The full list is compared, so a file left over from writing the new output fails here
        // even when the contents are right.
        ASSERT_EQ(disk.paths(), (std::vector<std::string>{"/work/SOURCE.SCM", "/work/out"})) << c.what;
        ASSERT_EQ(disk.openHandles(), 0) << c.what;
    }
    EXPECT_GT(failing, 100) << "the sources must hold failing ones";
}

struct Case {
    const char* what;
    std::string source;                 // the argument
    std::optional<std::string> output;  // the argument
    int error;                          // 0: converted
    // The argument at fault exactly as it was typed, not the file it leads to: "/work/EDAM.SCM"
    // and "link.scm" stay as they are, though both mean the source.
    std::string named;                  // the name of the report
};

// The number depends on the side that fails: a missing folder is 53 for the source but 76 for the
// output. An output that is the source gives 55 however it is reached, by the same name, by its
// full path or by a link in either direction, since the output would take the place of the source.
TEST(FileConversion, FailuresAreOneReportNamingTheFileAndLeaveTheOldOutput) {
    const Case cases[] = {
        {"missing source", "missing.scm", "out", 53, "missing.scm"},
        {"source a folder", "scenery", "out", 75, "scenery"},
        {"source in a missing folder", "nix/edam.scm", "out", 53, "nix/edam.scm"},
        {"empty source", "EMPTY.SCM", "out", 62, "EMPTY.SCM"},
        {"LayerCall without )", "BAD.SCM", "out", 5, "BAD.SCM"},
        {"output in a missing folder", "EDAM.SCM", "nix/out", 76, "nix/out"},
        {"output a folder", "EDAM.SCM", "scenery", 75, "scenery"},
        {"output the source", "EDAM.SCM", "EDAM.SCM", 55, "EDAM.SCM"},
        {"output the source by its path", "EDAM.SCM", "/work/EDAM.SCM", 55, "/work/EDAM.SCM"},
        {"output a link to the source", "EDAM.SCM", "link.scm", 55, "link.scm"},
        {"source a link to the output", "link.scm", "EDAM.SCM", 55, "EDAM.SCM"},
    };
    for (const Case& c : cases) {
        FakeFileSystem disk("/work");
        // This source converts without error, so the rows that use it can fail only at the output.
        const std::string edam = "LayerCall( x 8 )\r\n";
        disk.addFile("/work/EDAM.SCM", edam);
        disk.addLink("/work/EDAM.SCM", "/work/link.scm");
        disk.addFile("/work/EMPTY.SCM", "");
        disk.addFile("/work/BAD.SCM", "Area( 5 )\r\nLayerCall( 8\r\n");
        disk.addDirectory("/work/scenery");
        disk.addFile("/work/out", oldOutput);
        const std::vector<std::string> before = disk.paths();
        const FileConversionResult result = convertFile(disk, c.source, c.output);
        EXPECT_EQ(result.status, exitConversionFailed) << c.what;
        EXPECT_EQ(result.diagnostics, std::vector<Diagnostic>{reportFor(c.named, c.error)}) << c.what;
        EXPECT_EQ(disk.paths(), before) << c.what;
        EXPECT_EQ(disk.content("/work/out"), oldOutput) << c.what;
        EXPECT_EQ(disk.content("/work/EDAM.SCM"), edam) << c.what;
        EXPECT_EQ(disk.openHandles(), 0) << c.what;
    }
    // The rows build their expected report with reportFor itself, so its wording is pinned here
    // once as literal text.
    EXPECT_EQ(reportFor("missing.scm", 53), (Diagnostic{"missing.scm", "Datei nicht gefunden (53)"}));
}

TEST(FileConversion, TheOutputIsOutputScaBesideTheSourceUnlessNamed) {
    // The number 8 becomes NewNr, and a line ";NeueLayNr " is put before the call.
    const std::string converted = ";NeueLayNr \r\nLayerCall( x NewNr )\r\n";
    const struct {
        std::string source;
        std::optional<std::string> output;
        std::string written;  // the host path
    } cases[] = {
        {"EDAM.SCM", std::nullopt, "/work/OUTPUT.SCA"},
        {"scenery/EDAM.SCM", std::nullopt, "/work/scenery/OUTPUT.SCA"},
        {"/work/scenery/EDAM.SCM", std::nullopt, "/work/scenery/OUTPUT.SCA"},
        // An output.sca there in another case is the one replaced, as the dialogue reuses it.
        {"old/EDAM.SCM", std::nullopt, "/work/old/output.sca"},
        {"EDAM.SCM", "scenery/edam.sca", "/work/scenery/edam.sca"},
        {"old/EDAM.SCM", "old/output.sca", "/work/old/output.sca"},
    };
    for (const auto& c : cases) {
        FakeFileSystem disk("/work");
        // The same source lies in three folders, so that the output can be seen to follow the
        // source's folder and not the working one.
        for (const char* folder : {"/work/", "/work/scenery/", "/work/old/"})
            disk.addFile(std::string(folder) + "EDAM.SCM", "LayerCall( x 8 )\r\n");
        disk.addFile("/work/old/output.sca", oldOutput);
        const FileConversionResult result = convertFile(disk, c.source, c.output);
        EXPECT_EQ(result.status, exitConverted) << c.source;
        EXPECT_EQ(result.diagnostics, std::vector<Diagnostic>{}) << c.source;
        EXPECT_EQ(disk.content(c.written), converted) << c.source;
        // The disk starts with four files, three sources and old/output.sca. Replacing that one
        // leaves 4, an output made elsewhere gives 5. An OUTPUT.SCA made beside output.sca would
        // be caught as a fifth file.
        EXPECT_EQ(disk.paths().size(), c.written == "/work/old/output.sca" ? 4u : 5u) << c.source;
    }
}

TEST(FileConversion, StandardInputToStandardOutputAndADeviceAreWrittenWhereTheyAre) {
    const std::string source = "Area( 5 )\r\n  RefPoint( 7 :x 0.5 )\r\n";
    const std::string converted = "Area( 5 )\r\n  RefPoint( 7 :x 0.5 E= 0.0 )\r\n";
    {
        FakeFileSystem disk("/work");
        disk.setStandardInput(source);
        const FileConversionResult result = convertFile(disk, "-", "-");
        EXPECT_EQ(result.status, exitConverted);
        EXPECT_EQ(disk.standardOutput(), converted);
        EXPECT_EQ(disk.paths(), std::vector<std::string>{});
        // Standard output as it was: never cut, nothing made.
        const std::vector<Operation>& calls = disk.calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), Operation::truncate), 0);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), Operation::createBeside), 0);
    }
    {
        FakeFileSystem disk("/work");
        disk.setStandardInput(source);
        // Standard input has no folder to put the output beside, so the default name lands in the
        // working folder.
        EXPECT_EQ(convertFile(disk, "-", std::nullopt).status, exitConverted);
        EXPECT_EQ(disk.content("/work/OUTPUT.SCA"), converted);
    }
    {
        FakeFileSystem disk("/work");
        disk.addFile("/work/EDAM.SCM", source);
        disk.addCharacterDevice("/dev/null");
        const FileConversionResult result = convertFile(disk, "EDAM.SCM", "/dev/null");
        EXPECT_EQ(result.status, exitConverted);
        EXPECT_EQ(disk.content("/dev/null"), converted);
        EXPECT_EQ(disk.paths(), (std::vector<std::string>{"/dev/null", "/work/EDAM.SCM"}));
    }
}

// One LF without a CR is enough for the warning, as the second row shows. The last row holds no CR
// LF at all, so its 40003 bytes (2 + 40000 + 1) are one line, and the run ends with error 5.
TEST(FileConversion, LinesEndingInLfAloneAreWarnedOfAndConvertedAsOneLine) {
    const struct {
        std::string source;
        int error;
    } cases[] = {
        {"LayerCall( :a 8 )\nRefPoint( 7 :x 0.5 )\n", 0},
        {"a\nb\r\nc\r\n", 0},
        {"a\n" + std::string(40000, 'y') + "\n", 5},
    };
    for (const auto& c : cases) {
        // Each source is read by name and from standard input, because the advice differs: the sed
        // command can name the file only in the first case.
        for (const std::string name : {"lf.scm", "-"}) {
            FakeFileSystem dialogueDisk("/work");
            dialogueDisk.addFile("/work/LF.SCM", c.source);
            ASSERT_EQ(testing::runDialogue(dialogueDisk, "lf.scm"), c.error);
            FakeFileSystem disk("/work");
            disk.addFile("/work/lf.scm", c.source);
            disk.setStandardInput(c.source);
            const FileConversionResult result = convertFile(disk, name, "out");
            ASSERT_FALSE(result.diagnostics.empty()) << name;
            const Diagnostic& warning = result.diagnostics.front();
            EXPECT_EQ(warning.name, name);
            EXPECT_TRUE(warning.text.starts_with("warning: its lines end in LF alone and are read as one line"))
                << warning.text;
            EXPECT_NE(warning.text.find(name == "-" ? "sed 's/$/\\r/'" : "sed 's/$/\\r/' 'lf.scm' > NEW.SCM"),
                      std::string::npos)
                << warning.text;
            // The warning does not count as an error: the number comes from the report behind it
            // and must be the one the dialogue gave for the same bytes.
            EXPECT_EQ(testing::reportedError(result), c.error) << name;
            if (c.error == 0) {
                EXPECT_EQ(result.diagnostics.size(), 1u);
                EXPECT_EQ(disk.content("/work/out"), dialogueDisk.content("/work/OUTPUT.SCA"));
            }
        }
    }
    FakeFileSystem disk("/work");
    disk.addFile("/work/cr.scm", "a\r\nb\rc\r\r\n");
    EXPECT_EQ(convertFile(disk, "cr.scm", "out").diagnostics, std::vector<Diagnostic>{}) << "CR alone is a line end";
}

// A dialogue run that has the output open holds it: 70 before anything is
// written or made; once it has closed it, the output is replaced.
TEST(FileConversion, AnOutputADialogueRunHoldsEndsWith70BeforeAnythingIsWritten) {
    FakeFileSystem disk("/work");
    disk.addFile("/work/EDAM.SCM", "LayerCall( x 8 )\r\n");
    disk.addFile("/work/OTHER.SCM", "x\r\n");
    disk.addFile("/work/OUTPUT.SCA", oldOutput);
    // The dialogue's file table works on the same disk, so its open output is what the conversion
    // runs into. Both files stay open until closeAll, which therefore has to come before the
    // second conversion.
    textfile::FileTable dialogue(disk);
    dialogue.openForReading(1, "other.scm");
    dialogue.openForWriting(2, "OUTPUT.SCA");
    const FileConversionResult held = convertFile(disk, "EDAM.SCM", std::nullopt);
    EXPECT_EQ(held.diagnostics, std::vector<Diagnostic>{reportFor("OUTPUT.SCA", 70)});
    EXPECT_EQ(disk.content("/work/OUTPUT.SCA"), oldOutput);
    EXPECT_EQ(std::count(disk.calls().begin(), disk.calls().end(), Operation::createBeside), 0);
    EXPECT_EQ(disk.paths().size(), 3u);
    dialogue.closeAll();
    EXPECT_EQ(convertFile(disk, "EDAM.SCM", std::nullopt).status, exitConverted);
    EXPECT_EQ(disk.content("/work/OUTPUT.SCA"), ";NeueLayNr \r\nLayerCall( x NewNr )\r\n");
}

// A conversion over several blocks, failed once at each host call it makes,
// with each fault that call can meet: one report, exit status 1, the old
// output (or none) as before, no file left beside it, every handle given back.
class FileConversionSweep : public ::testing::TestWithParam<bool> {};

// A first run without faults records the host calls in order. Then, for each recorded call and
// each fault, the same conversion starts on a fresh disk with just that call failing. This rests
// on the runs being alike: up to the failure, a run has to make the same calls as the recorded
// one.
TEST_P(FileConversionSweep, EveryHostCallFailedLeavesTheOldOutputAndNothingBesideIt) {
    const bool outputExists = GetParam();
    std::string source;
    // Each round adds 55 bytes, or 56 from i = 10 on, so the source comes to 3350 bytes, well
    // above the 1536 asked for below.
    for (int i = 0; i < 60; ++i)
        source += "  LayerCall( :L" + std::to_string(i) + " 8 )\r\nRefPoint( 7 :R 0.5 )\r\n; comment\r\n";
    ASSERT_GT(source.size(), 3 * 512u);
    const auto setUp = [&](FakeFileSystem& disk) {
        disk.addFile("/work/scenery/EDAM.SCM", source);
        if (outputExists) disk.addFile("/work/scenery/OUTPUT.SCA", oldOutput);
    };
    FakeFileSystem good("/work");
    setUp(good);
    ASSERT_EQ(convertFile(good, "scenery/EDAM.SCM", std::nullopt).status, exitConverted);
    const std::vector<Operation> calls = good.calls();
    // A kind of call that the good run did not make would go untested without notice. lock is not
    // in this list because it occurs only with an existing output; it is counted after the sweep.
    for (const Operation operation : {Operation::openRead, Operation::inspect, Operation::createBeside,
                                      Operation::read, Operation::write, Operation::close, Operation::replace})
        ASSERT_NE(std::count(calls.begin(), calls.end(), operation), 0) << int(operation);

    int failedRuns = 0;
    for (std::size_t index = 0; index < calls.size(); ++index) {
        const Operation operation = calls[index];
        // The fault is placed by operation and not by position in the list, so the earlier calls
        // of the same kind are counted. With openRead, inspect, read, read, the call at index 3
        // has one read before it, and the second read is the one to fail.
        const int before = static_cast<int>(std::count(calls.begin(), calls.begin() + static_cast<long>(index), operation));
        // Decides the number expected for ioError: 57 for these calls, 75 for the others.
        // accessDenied is 75 in both.
        const bool opening = operation == Operation::openRead || operation == Operation::inspect ||
                             operation == Operation::openWrite || operation == Operation::lock ||
                             operation == Operation::createBeside;
        // The old output, held against other runs, is let go just before the
        // new file takes its place: nothing went through it, so a failed
        // close of it fails nothing.
        const bool oldOutputLetGo =
            outputExists && operation == Operation::close && calls.at(index + 1) == Operation::replace;
        struct Injection {
            FileFault fault;
            int error;
        };
        std::vector<Injection> injections = {{FileFault::ioError, opening ? 57 : 75}, {FileFault::accessDenied, 75}};
        if (operation == Operation::write || operation == Operation::close || operation == Operation::replace)
            injections.push_back({FileFault::fullMedium, 61});
        for (const Injection& injection : injections) {
            SCOPED_TRACE("call " + std::to_string(index) + " (operation " + std::to_string(int(operation)) + " no. " +
                         std::to_string(before) + "), fault " + std::to_string(int(injection.fault)));
            FakeFileSystem disk("/work");
            setUp(disk);
            // Taken before the run, so where there was no old output this list also proves that no
            // OUTPUT.SCA was made.
            const std::vector<std::string> paths = disk.paths();
            disk.failOn(operation, injection.fault, before);
            const FileConversionResult result = convertFile(disk, "scenery/EDAM.SCM", std::nullopt);
            EXPECT_EQ(disk.openHandles(), 0);
            // Full success is expected here, with the same bytes as the good run. The row leaves
            // before failedRuns is raised, but after the check that every handle was given back.
            if (oldOutputLetGo) {
                EXPECT_EQ(result.status, exitConverted);
                EXPECT_EQ(disk.content("/work/scenery/OUTPUT.SCA"), good.content("/work/scenery/OUTPUT.SCA"));
                continue;
            }
            ++failedRuns;
            EXPECT_EQ(result.status, exitConversionFailed);
            ASSERT_EQ(result.diagnostics.size(), 1u);
            // Only opening and reading are reported under the source's name. Other calls, inspect
            // and close included, are reported under the output, whose name was not given but is
            // formed from the source's folder.
            const bool sourceSide = operation == Operation::openRead || operation == Operation::read;
            EXPECT_EQ(result.diagnostics[0],
                      reportFor(sourceSide ? "scenery/EDAM.SCM" : "scenery/OUTPUT.SCA", injection.error));
            EXPECT_EQ(disk.paths(), paths);
            if (outputExists) {
                EXPECT_EQ(disk.content("/work/scenery/OUTPUT.SCA"), oldOutput);
            }
            EXPECT_EQ(disk.content("/work/scenery/EDAM.SCM"), source);
        }
    }
    // Every call is tried with at least two faults, so even with one close left out the count
    // passes the number of calls; a sweep that skipped its rounds would fall short.
    EXPECT_GT(failedRuns, static_cast<int>(calls.size()));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Operation::lock), outputExists ? 1 : 0);

    // The medium full in the middle: the same.
    for (const std::size_t space : {std::size_t{0}, std::size_t{700}, source.size()}) {
        FakeFileSystem disk("/work");
        setUp(disk);
        const std::vector<std::string> paths = disk.paths();
        // Set after setUp, so that the files of the test are in place first. A limit as large as
        // the source is still too small, since converting lengthens the text: an 8 becomes NewNr
        // and a line is put before the call.
        disk.limitSpace(space);
        const FileConversionResult result = convertFile(disk, "scenery/EDAM.SCM", std::nullopt);
        EXPECT_EQ(result.diagnostics, std::vector<Diagnostic>{reportFor("scenery/OUTPUT.SCA", 61)}) << space;
        EXPECT_EQ(disk.paths(), paths) << space;
        if (outputExists) {
            EXPECT_EQ(disk.content("/work/scenery/OUTPUT.SCA"), oldOutput) << space;
        }
    }
}

// Bool() runs the sweep with false and with true, so without and with an old output. The names
// returned below take the place of a bare index in the test's name.
INSTANTIATE_TEST_SUITE_P(OutputNewOrExisting, FileConversionSweep, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OutputExisted" : "OutputNew";
                         });

}  // namespace
}  // namespace tolmar::program
