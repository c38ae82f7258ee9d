// The conversion of a file named on the command line on the real disk: for
// every source of the differential tests the dialogue's OUTPUT.SCA, or its
// error number with the old output whole; nothing left beside it.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "host/posix/posix_file_system.h"
#include "program/file_conversion.h"
#include "support/both_ways_in.h"
#include "support/differential_sources.h"
#include "support/scratch_folder.h"

namespace tolmar::program {
namespace {

namespace fs = std::filesystem;

std::set<std::string> namesHere() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) names.insert(entry.path().filename().string());
    return names;
}

TEST(FileConversionOnDisk, GivesTheDialoguesBytesAndErrorForEveryDifferentialSource) {
    testing::ScratchFolder folder("TLC");
    host::PosixFileSystem disk;
    const std::string oldOutput = "old output\r\n";
    std::vector<testing::DifferentialSource> sources = testing::bytesAtEveryPlace();
    for (testing::DifferentialSource& source : testing::keywordAndLongLines()) sources.push_back(std::move(source));
    int failing = 0;
    for (const testing::DifferentialSource& c : sources) {
        // Made anew each time: ext4 writes a file cut to length 0 out at once.
        fs::remove("SOURCE.SCM");
        testing::putFile("SOURCE.SCM", c.source);
        fs::remove("OUTPUT.SCA");
        const int dialogueError = testing::runDialogue(disk, "source.scm");
        // An old output where the run is to fail, to be kept whole; where it
        // succeeds, none: ext4 writes a file renamed over another out at once.
        fs::remove("out");
        if (dialogueError != 0) testing::putFile("out", oldOutput);
        const FileConversionResult result = convertFile(disk, "SOURCE.SCM", "out");
        ASSERT_EQ(testing::reportedError(result), dialogueError) << c.what;
        if (dialogueError == 0) {
            ASSERT_EQ(testing::fileContent("out"), testing::fileContent("OUTPUT.SCA")) << c.what;
        } else {
            ++failing;
            ASSERT_EQ(testing::fileContent("out"), oldOutput) << c.what;
        }
        ASSERT_EQ(namesHere(), (std::set<std::string>{"OUTPUT.SCA", "SOURCE.SCM", "out"})) << c.what;
    }
    EXPECT_GT(failing, 100);
}

}  // namespace
}  // namespace tolmar::program
