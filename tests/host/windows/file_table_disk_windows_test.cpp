// The text file layer on the real Windows file system (Wine's, in the test
// command), in a temporary folder that is the current directory while each
// test runs. Sharing is held by a second handle of this process: the system
// checks it the same way for another program.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "host/windows/windows_file_system.h"
#include "support/raised.h"
#include "support/scratch_folder.h"
#include "textfile/file_table.h"
#include "support/read_line.h"

namespace tolmar::textfile {
namespace {

namespace fs = std::filesystem;

using testing::raised;

class WindowsDiskFiles : public ::testing::Test {
protected:
    void TearDown() override {
        for (HANDLE handle : held_) ::CloseHandle(handle);
    }

    static void put(const std::string& name, const std::string& content) { testing::putFile(name, content); }
    static std::string get(const std::string& name) { return testing::fileContent(name); }
    // Another holder of the file, with the access and sharing given.
    HANDLE hold(const std::wstring& name, DWORD access, DWORD share) {
        HANDLE handle = ::CreateFileW(name.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(handle, INVALID_HANDLE_VALUE) << ::GetLastError();
        held_.push_back(handle);
        return handle;
    }

    testing::ScratchFolder folder_{"TLW"};
    const fs::path& directory_ = folder_.path();
    host::WindowsFileSystem host_;
    std::vector<HANDLE> held_;
};

TEST_F(WindowsDiskFiles, ConvertsOneFileFoundInAnyCaseAndCreatesTheOutputInUpperCase) {
    put("Scene.Scm", "A\r\nB");
    FileTable files(host_);
    files.openForReading(1, "scene.SCM");
    files.openForWriting(2, "output.sca");
    EXPECT_EQ(tolmar::testing::readLine(files, 1), "A");
    files.writeLine(2, "A");
    EXPECT_EQ(tolmar::testing::readLine(files, 1), "B");
    files.writeLine(2, "B");
    EXPECT_TRUE(files.atEndOfData(1));
    files.closeAll();
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW(L"OUTPUT.SCA", &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    ::FindClose(search);
    EXPECT_EQ(std::wstring(found.cFileName), L"OUTPUT.SCA");
    EXPECT_EQ(get("OUTPUT.SCA"), "A\r\nB\r\n");
}

TEST_F(WindowsDiskFiles, OpenedWithSharingAndRefusedWithSeventyWhereAnotherHolderForbidsIt) {
    put("SRC.SCM", "A\r\n");
    put("OUTPUT.SCA", "old\r\n");
    {
        // Ours shares the source for reading and writing, the output for
        // reading only: a second run gets 70 and leaves it alone.
        FileTable files(host_);
        files.openForReading(1, "SRC.SCM");
        files.openForWriting(2, "OUTPUT.SCA");
        hold(L"SRC.SCM", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        hold(L"OUTPUT.SCA", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
        HANDLE writer = ::CreateFileW(L"OUTPUT.SCA", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        if (writer != INVALID_HANDLE_VALUE) ::CloseHandle(writer);
        host::WindowsFileSystem otherHost;
        FileTable second(otherHost);
        second.openForReading(1, "SRC.SCM");
        EXPECT_EQ(raised([&] { second.openForWriting(2, "OUTPUT.SCA"); }), 70);
        EXPECT_EQ(get("OUTPUT.SCA"), "old\r\n");
        second.closeAll();
        files.closeAll();
    }
    for (HANDLE handle : held_) ::CloseHandle(handle);
    held_.clear();
    put("OUTPUT.SCA", "old\r\n");  // the close above cut what was never written
    // Held without sharing, the source cannot be read; held sharing reading
    // only, the output cannot be written.
    hold(L"SRC.SCM", GENERIC_READ, 0);
    hold(L"OUTPUT.SCA", GENERIC_READ, FILE_SHARE_READ);
    FileTable files(host_);
    EXPECT_EQ(raised([&] { files.openForReading(1, "SRC.SCM"); }), 70);
    EXPECT_EQ(raised([&] { files.openForWriting(2, "OUTPUT.SCA"); }), 70);
    EXPECT_EQ(files.openCount(), 0);
    EXPECT_EQ(get("OUTPUT.SCA"), "old\r\n");
}

TEST_F(WindowsDiskFiles, RefusalsOfTheHost) {
    put("SRC.SCM", "A\r\n");
    put("OUTPUT.SCA", "old\r\n");
    fs::create_directory("SUB");
    FileTable files(host_);
    EXPECT_EQ(raised([&] { files.openForReading(1, "nix.scm"); }), 53);
    EXPECT_EQ(raised([&] { files.openForReading(1, "nodir\\src.scm"); }), 76);
    EXPECT_EQ(raised([&] { files.openForReading(1, "sub"); }), 75);
    EXPECT_EQ(raised([&] { files.openForWriting(2, "nodir\\OUTPUT.SCA"); }), 76);
    // A drive letter the system does not have.
    char missing = 0;
    for (char drive = 'Z'; drive >= 'D' && missing == 0; --drive) {
        if ((::GetLogicalDrives() & (1u << (drive - 'A'))) == 0) missing = drive;
    }
    ASSERT_NE(missing, 0);
    EXPECT_EQ(raised([&] { files.openForReading(1, std::string(1, missing) + ":\\SRC.SCM"); }), 68);
    EXPECT_EQ(files.openCount(), 0);
}

// A current directory that has no drive letter has no DOS path: a name
// relative to it gives 76 and is never looked for in another folder (the
// current directory of drive C:); a name with a drive still reaches its
// file. Wine gives a folder such a name as \\?\unix\... .
TEST_F(WindowsDiskFiles, ACurrentDirectoryWithoutADriveLetterGives76ForRelativeNames) {
    const std::string name = "TLWU" + std::to_string(::GetCurrentProcessId() % 10000);
    const fs::path folder = fs::path("Z:\\tmp") / name;
    fs::create_directory(folder);
    put((folder / "SRC.SCM").string(), "A\r\n");
    const std::wstring unixName = L"\\\\?\\unix\\tmp\\" + std::wstring(name.begin(), name.end());
    if (!::SetCurrentDirectoryW(unixName.c_str())) {
        fs::remove_all(folder);
        GTEST_SKIP() << "no folder without a drive letter here (" << ::GetLastError() << ")";
    }
    {
        FileTable files(host_);
        EXPECT_EQ(raised([&] { files.openForReading(1, "SRC.SCM"); }), 76);
        EXPECT_EQ(raised([&] { files.openForWriting(2, "OUTPUT.SCA"); }), 76);
        files.openForReading(1, "Z:\\TMP\\" + name + "\\SRC.SCM");
        EXPECT_EQ(tolmar::testing::readLine(files, 1), "A");
        files.closeAll();
    }
    ::SetCurrentDirectoryW(directory_.wstring().c_str());
    EXPECT_FALSE(fs::exists(folder / "OUTPUT.SCA"));
    EXPECT_FALSE(fs::exists(directory_ / "OUTPUT.SCA"));
    EXPECT_FALSE(fs::exists("C:\\OUTPUT.SCA"));
    fs::remove_all(folder);
}

TEST_F(WindowsDiskFiles, TheSameFileUnderAnotherNameIsRefusedAsTheOutput) {
    put("OUTPUT.SCA", "LayerCall( x 8 )\r\n");
    ASSERT_TRUE(::CreateHardLinkW(L"LINK.SCM", L"OUTPUT.SCA", nullptr));
    FileTable files(host_);
    files.openForReading(1, "link.scm");
    EXPECT_EQ(raised([&] { files.openForWriting(2, "OUTPUT.SCA"); }), 55);
    files.closeAll();
    EXPECT_EQ(get("OUTPUT.SCA"), "LayerCall( x 8 )\r\n");
}

TEST_F(WindowsDiskFiles, ALongNameIsTypedByItsShortAliasAndTheCurrentDirectoryEntersShort) {
    fs::create_directory("a folder with a long name");
    fs::current_path("a folder with a long name");
    put("My Scenery File.scm", "RefPoint( 7 x 0.5 )\r\n");
    wchar_t alias[MAX_PATH] = {};
    ASSERT_GT(::GetShortPathNameW(L"My Scenery File.scm", alias, MAX_PATH), 0u);
    std::string typed;
    for (const wchar_t* c = alias; *c != 0; ++c) typed += static_cast<char>(*c);
    ASSERT_LE(typed.size(), 12u) << typed;
    // The folder's own components are short too: no name of them is longer
    // than 8.3 allows.
    for (const std::string& component : host_.currentDirectory(host_.currentDrive())) {
        EXPECT_LE(component.size(), 12u) << component;
        EXPECT_EQ(component.find(' '), std::string::npos) << component;
    }
    FileTable files(host_);
    files.openForReading(1, typed);
    EXPECT_EQ(tolmar::testing::readLine(files, 1), "RefPoint( 7 x 0.5 )");
    files.closeAll();
    fs::current_path(directory_);
}

TEST_F(WindowsDiskFiles, EachDriveHasItsOwnCurrentDirectory) {
    // The system keeps the current directory of a drive that is not the
    // current one in the variable "=D:", as a command prompt sets it.
    const fs::path other = directory_ / "OTHER";
    fs::create_directory(other);
    put((other / "THERE.SCM").string(), "X\r\n");
    const char current = host_.currentDrive();
    const char drive = current == 'Z' ? 'C' : 'Z';
    ASSERT_TRUE(host_.hasDrive(drive));
    const std::wstring variable = std::wstring{L'=', static_cast<wchar_t>(drive), L':'};
    const std::wstring value = std::wstring{static_cast<wchar_t>(drive), L':', L'\\'} + L"TLWNOWHERE";
    ASSERT_TRUE(::SetEnvironmentVariableW(variable.c_str(), value.c_str()));
    const std::vector<std::string> directory = host_.currentDirectory(drive);
    ASSERT_EQ(directory.size(), 1u);
    EXPECT_EQ(directory[0], "TLWNOWHERE");
    FileTable files(host_);
    EXPECT_EQ(raised([&] { files.openForReading(1, std::string(1, drive) + ":THERE.SCM"); }), 76);
    // The current drive's own directory is the process's.
    files.openForReading(1, std::string(1, current) + ":OTHER\\THERE.SCM");
    EXPECT_EQ(tolmar::testing::readLine(files, 1), "X");
    ::SetEnvironmentVariableW(variable.c_str(), nullptr);
}

TEST_F(WindowsDiskFiles, TheNullDeviceIsACharacterDeviceWithNoData) {
    FileTable files(host_);
    files.openForReading(1, "NUL");
    EXPECT_EQ(raised([&] { tolmar::testing::readLine(files, 1); }), 62);
}

}  // namespace
}  // namespace tolmar::textfile
