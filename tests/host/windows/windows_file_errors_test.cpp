// Windows error codes as the error numbers they end in: the backend's table
// (code to fault) and the file layer's (fault to number), through the fake
// file system failing with the fault the code gives.

#include "host/windows/windows_file_errors.h"

#include <gtest/gtest.h>

#include "support/fake_file_system.h"
#include "support/raised.h"
#include "textfile/file_table.h"

namespace tolmar::host {
namespace {

using testing::FakeFileSystem;
using testing::raised;
using Operation = FakeFileSystem::Operation;

enum class Step { openSource, openOutput, writeOut };

TEST(WindowsFileErrors, CodesEndInTheirNumbers) {
    // The codes are the DOS numbers that Windows still reports.
    const struct {
        unsigned long code;
        Step step;
        int number;
    } cases[] = {
        {2, Step::openSource, 53},      // file not found
        {3, Step::openSource, 76},      // path not found
        {3, Step::openOutput, 76},
        {4, Step::openSource, 67},      // too many open files
        {5, Step::openSource, 75},      // access denied
        {5, Step::openOutput, 75},
        {32, Step::openSource, 70},     // sharing violation
        {33, Step::openOutput, 70},     // lock violation
        {19, Step::openOutput, 70},     // write-protected
        {21, Step::openSource, 71},     // not ready
        {20, Step::openSource, 68},     // bad unit
        {15, Step::openSource, 68},     // invalid drive
        {29, Step::writeOut, 25},       // write fault
        {39, Step::writeOut, 61},       // disk full
        {112, Step::writeOut, 61},      // disk full
        {31, Step::openSource, 57},     // general failure of the device
        {30, Step::openSource, 57},     // read fault
        {26, Step::openSource, 72},     // not a DOS disk
        {82, Step::openOutput, 67},     // cannot make the directory entry
        {123, Step::openSource, 64},    // a name the system refuses
        {123, Step::openOutput, 64},
        {161, Step::openSource, 64},    // bad path name
        {206, Step::openOutput, 64},    // name too long for the file system
        {8, Step::openSource, 7},       // not enough memory
        {14, Step::openOutput, 7},      // out of memory
        {14, Step::writeOut, 75},       // out of memory while data moves
        {53, Step::openSource, 76},     // network path not found
        {67, Step::openSource, 76},     // network name not found
        {65, Step::openSource, 75},     // network access denied
        {65, Step::openOutput, 75},
        {1112, Step::openSource, 71},   // no medium in the drive
        {33, Step::writeOut, 70},
        {87, Step::openSource, 53},     // anything else on reading
        {87, Step::openOutput, 67},     // anything else on writing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        SCOPED_TRACE(static_cast<int>(c.step));
        FakeFileSystem fs;
        fs.addFile("/work/SRC.SCM", "A\r\n");
        fs.addFile("/work/OUTPUT.SCA", "old\r\n");
        const FileFault fault = faultFromWindowsError(c.code);
        textfile::FileTable files(fs);
        int number = 0;
        switch (c.step) {
            case Step::openSource:
                fs.failOn(Operation::openRead, fault);
                number = raised([&] { files.openForReading(1, "SRC.SCM"); });
                break;
            case Step::openOutput:
                fs.failOn(Operation::openWrite, fault);
                number = raised([&] { files.openForWriting(2, "OUTPUT.SCA"); });
                break;
            case Step::writeOut:
                files.openForWriting(2, "OUTPUT.SCA");
                files.writeLine(2, "line");
                fs.failOn(Operation::write, fault);
                number = raised([&] { files.closeAll(); });
                break;
        }
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(fs.openHandles(), 0);
    }
}

}  // namespace
}  // namespace tolmar::host
