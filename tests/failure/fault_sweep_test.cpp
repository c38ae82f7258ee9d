// A whole conversion on the fake host, failed once at every host call it
// makes, with every fault that call can meet. Each failed run must end the
// same sound way: its report, exit status 255, the lines written so far kept
// in OUTPUT.SCA, every file closed and the terminal restored.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "failure/run_program.h"
#include "support/console_terminal_rig.h"
#include "support/fake_file_system.h"
#include "textfile/file_table.h"

namespace tolmar::failure {
namespace {

using host::FileFault;
using testing::ConsoleRig;
using testing::enterKey;
using testing::FakeFileSystem;
using testing::typed;
using testing::typistPause;
using Operation = FakeFileSystem::Operation;

const std::string sourcePath = "/work/SCENE.SCM";
const std::string outputPath = "/work/OUTPUT.SCA";
const std::string oldOutput = "old output that must not survive a written run\r\n";

struct SourceLine {
    std::string read;
    std::string written;  // with its line ends
};

// Several 512-byte blocks each way, lines split across block borders, and
// both rules at work.
std::vector<SourceLine> sceneryLines() {
    std::vector<SourceLine> lines;
    for (int i = 0; i < 16; ++i) {
        const std::string n = std::to_string(i);
        lines.push_back({"Area( 5 " + n + " 8 )", "Area( 5 " + n + " 8 )\r\n"});
        lines.push_back({"  LayerCall( :L" + n + " 8 )", ";NeueLayNr \r\n  LayerCall( :L" + n + " NewNr )\r\n"});
        lines.push_back({"RefPoint( 7 :R" + n + " 0.5 )", "RefPoint( 7 :R" + n + " 0.5 E= 0.0 )\r\n"});
        lines.push_back({"RefPoint( 2 :R" + n + " 0.5 E= 1.0 )", "RefPoint( 2 :R" + n + " 0.5 E= 1.0 )\r\n"});
        lines.push_back({"; comment " + n, "; comment " + n + "\r\n"});
    }
    return lines;
}

std::string sourceBytes(const std::vector<SourceLine>& lines) {
    std::string bytes;
    for (const SourceLine& line : lines) bytes += line.read + "\r\n";
    return bytes;
}

// The output of every source line whose CR LF lies wholly before offset.
std::string outputOfLinesBefore(const std::vector<SourceLine>& lines, std::size_t offset) {
    std::string bytes;
    std::size_t end = 0;
    for (const SourceLine& line : lines) {
        end += line.read.size() + 2;
        if (end > offset) break;
        bytes += line.written;
    }
    return bytes;
}

// The error numbers, stated for each kind of call.
enum class Phase { openingSource, openingOutput, reading, writing, closing };

int expectedNumber(Phase phase, FileFault fault) {
    const bool opening = phase == Phase::openingSource || phase == Phase::openingOutput;
    switch (fault) {
        case FileFault::ioError: return opening ? 57 : 75;
        case FileFault::accessDenied: return 75;
        case FileFault::tooManyOpen: return 67;
        case FileFault::fullMedium: return 61;
        default: return -1;
    }
}

const std::map<int, std::string> reportTexts = {
    {57, "Ger\x84te-E/A-Fehler"},
    {61, "Diskette/Festplatte voll"},
    {67, "Zu viele Dateien"},
    {75, "Pfad/Datei-Zugriffsfehler"},
};

struct SweptRun {
    explicit SweptRun(bool outputExists) : rig(typed("scene.scm") + enterKey + typistPause + typed("k")) {
        disk.addFile(sourcePath, sourceBytes(sceneryLines()));
        if (outputExists) disk.addFile(outputPath, oldOutput);
    }
    int start() { return runProgram(rig.console, files); }

    // The screen's rows one after the other, so that a report that wraps
    // reads as one text.
    std::string screenText() const {
        std::string text;
        for (int n = 1; n <= 25; ++n) text += rig.modelRow(n);
        return text;
    }

    FakeFileSystem disk{"/work"};
    ConsoleRig rig;
    textfile::FileTable files{disk};
};

struct Injection {
    FileFault fault;
    bool shortWrite;  // the medium takes only part of this write, by limitSpace
};

std::vector<Injection> injectionsFor(Phase phase, Operation operation) {
    std::vector<Injection> list = {{FileFault::ioError, false}, {FileFault::accessDenied, false}};
    if (phase == Phase::openingSource || phase == Phase::openingOutput) list.push_back({FileFault::tooManyOpen, false});
    if (operation == Operation::write) {
        list.push_back({FileFault::fullMedium, false});
        list.push_back({FileFault::fullMedium, true});
    }
    return list;
}

const char* operationName(Operation operation) {
    switch (operation) {
        case Operation::currentDirectory: return "currentDirectory";
        case Operation::find: return "find";
        case Operation::openRead: return "openRead";
        case Operation::openWrite: return "openWrite";
        case Operation::create: return "create";
        case Operation::openSerialPort: return "openSerialPort";
        case Operation::read: return "read";
        case Operation::write: return "write";
        case Operation::truncate: return "truncate";
        case Operation::lock: return "lock";
        case Operation::close: return "close";
        case Operation::openStandardStream: return "openStandardStream";
        case Operation::inspect: return "inspect";
        case Operation::createBeside: return "createBeside";
        case Operation::replace: return "replace";
        case Operation::remove: return "remove";
    }
    return "?";
}

const char* faultName(const Injection& injection) {
    if (injection.shortWrite) return "short write";
    switch (injection.fault) {
        case FileFault::ioError: return "I/O error";
        case FileFault::accessDenied: return "refusal";
        case FileFault::tooManyOpen: return "too many files";
        case FileFault::fullMedium: return "full medium";
        default: return "?";
    }
}

class FaultSweep : public ::testing::TestWithParam<bool> {};

TEST_P(FaultSweep, EveryHostCallFailedEndsWithItsReportAndKeepsWhatWasWritten) {
    const bool outputExists = GetParam();
    const std::vector<SourceLine> lines = sceneryLines();
    const std::string source = sourceBytes(lines);
    const std::string goodOutput = outputOfLinesBefore(lines, source.size());
    ASSERT_GT(source.size(), 3 * 512u);

    SweptRun good(outputExists);
    ASSERT_EQ(good.start(), 0);
    ASSERT_EQ(good.disk.content(outputPath), goodOutput);
    const std::vector<Operation> calls = good.disk.calls();
    const std::vector<std::size_t> goodWrites = good.disk.writeSizes();
    for (Operation operation : {Operation::currentDirectory, Operation::find, Operation::openRead, Operation::lock,
                                Operation::read, Operation::write, Operation::truncate, Operation::close}) {
        ASSERT_NE(std::count(calls.begin(), calls.end(), operation), 0) << operationName(operation);
    }
    // A new output is created and opened in one call.
    ASSERT_EQ(std::count(calls.begin(), calls.end(), Operation::create), outputExists ? 0 : 1);
    ASSERT_EQ(std::count(calls.begin(), calls.end(), Operation::openWrite), outputExists ? 1 : 0);

    // The phase of each call follows from the order of the run: the source
    // is opened, then the output (its lock the last call of that), then the
    // loop, then both are closed.
    const auto openRead = std::find(calls.begin(), calls.end(), Operation::openRead) - calls.begin();
    const auto outputOpened = std::find(calls.begin(), calls.end(), Operation::lock) - calls.begin();
    const auto create = std::find(calls.begin(), calls.end(), Operation::create) - calls.begin();

    int failedRuns = 0;
    for (std::size_t index = 0; index < calls.size(); ++index) {
        const Operation operation = calls[index];
        const long before = std::count(calls.begin(), calls.begin() + static_cast<long>(index), operation);
        Phase phase = Phase::reading;
        if (static_cast<long>(index) <= openRead) {
            phase = Phase::openingSource;
        } else if (static_cast<long>(index) <= outputOpened) {
            phase = Phase::openingOutput;
        } else if (operation == Operation::write || operation == Operation::truncate) {
            phase = Phase::writing;
        } else if (operation == Operation::close) {
            phase = Phase::closing;
        }

        for (const Injection& injection : injectionsFor(phase, operation)) {
            SCOPED_TRACE("call " + std::to_string(index) + " (" + operationName(operation) +
                         " no. " + std::to_string(before) + "), " + faultName(injection) +
                         (outputExists ? ", OUTPUT.SCA existed" : ""));
            SweptRun run(outputExists);
            const std::size_t writtenBefore = std::accumulate(goodWrites.begin(), goodWrites.begin() + before, std::size_t{0});
            std::size_t survives = 0;
            if (injection.shortWrite) {
                survives = writtenBefore + goodWrites[static_cast<std::size_t>(before)] / 2;
                run.disk.limitSpace(survives);
            } else {
                run.disk.failOn(operation, injection.fault, static_cast<int>(before));
            }

            EXPECT_EQ(run.start(), 255);
            ++failedRuns;

            const int number = expectedNumber(phase, injection.fault);
            const std::string screen = run.screenText();
            const std::string report =
                reportTexts.at(number) + " in Zeile Keine Zeilennummer in Modul TOLMAR   an Adresse 0000:";
            const std::size_t at = screen.find(report);
            ASSERT_NE(at, std::string::npos) << "report of error " << number;
            EXPECT_EQ(at % 80, 0u) << "the report begins a row";
            EXPECT_EQ(screen.find("Zeilennummer", at + report.size()), std::string::npos) << "one report only";

            // What OUTPUT.SCA holds afterwards.
            switch (phase) {
                case Phase::openingSource:
                case Phase::openingOutput:
                    if (outputExists) {
                        EXPECT_EQ(run.disk.content(outputPath), oldOutput) << "an open that failed cut the file";
                    } else if (static_cast<long>(index) > create) {
                        EXPECT_EQ(run.disk.content(outputPath), "");  // created, then the open failed
                    } else {
                        EXPECT_FALSE(run.disk.exists(outputPath));
                    }
                    break;
                case Phase::reading:
                    // Read no. n asks for the block at n * 512: every line
                    // that ended before it was converted and is kept.
                    EXPECT_EQ(run.disk.content(outputPath),
                              outputOfLinesBefore(lines, static_cast<std::size_t>(before) * 512));
                    break;
                case Phase::writing:
                    // The write-outs before this one survive (and, on a short
                    // write, what the medium took of this one); the bytes of a
                    // failed write-out are not written again.
                    if (!injection.shortWrite) survives = writtenBefore;
                    EXPECT_EQ(run.disk.content(outputPath), goodOutput.substr(0, survives));
                    break;
                case Phase::closing:
                    EXPECT_EQ(run.disk.content(outputPath), goodOutput);
                    break;
            }

            EXPECT_EQ(run.disk.openHandles(), 0);
            EXPECT_EQ(run.files.openCount(), 0);
            EXPECT_TRUE(run.rig.terminal.restored);
            EXPECT_EQ(run.rig.keyboard.pauses, 1) << "the key prompt once";
            EXPECT_EQ(run.disk.content(sourcePath), source);
        }
    }
    EXPECT_GT(failedRuns, static_cast<int>(calls.size()));
}

INSTANTIATE_TEST_SUITE_P(OutputNewOrExisting, FaultSweep, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OutputExisted" : "OutputNew";
                         });

}  // namespace
}  // namespace tolmar::failure
