// The report written where the console could not be set up: to a file that
// stands in for redirected standard output, the bytes go out as they are.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "host/terminal_host.h"
#include "support/scratch_folder.h"

namespace tolmar::host {
namespace {

TEST(WriteWithoutConsole, RedirectedOutputGetsTheCodePage437BytesUnchanged) {
    testing::ScratchFolder folder{"TLS"};
    const HANDLE file = ::CreateFileW(L"REPORT.TXT", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << ::GetLastError();
    const HANDLE before = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, file);
    // A report longer than the console path's buffer, with letters above 0x7F.
    const std::string report = "\r\nNicht gen\x81gend Speicher " + std::string(100, '\xE1') + "\r\n";
    writeWithoutConsole(report);
    ::SetStdHandle(STD_OUTPUT_HANDLE, before);
    ::CloseHandle(file);
    EXPECT_EQ(testing::fileContent("REPORT.TXT"), report);
}

}  // namespace
}  // namespace tolmar::host
