// The text file layer on the real host file system, in a temporary
// directory that is the working directory while each test runs.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "common/run_error.h"
#include "host/posix/posix_file_system.h"
#include "support/raised.h"
#include "support/scratch_folder.h"
#include "textfile/file_table.h"

namespace tolmar::textfile {
namespace {

namespace fs = std::filesystem;

using testing::raised;

class DiskFiles : public ::testing::Test {
protected:
    static void put(const std::string& name, const std::string& content) { testing::putFile(name, content); }
    static std::string get(const std::string& name) { return testing::fileContent(name); }
    // The working directory as the program names it: C: and upper case.
    std::string dosDirectory() const {
        std::string path = "C:";
        for (char c : fs::current_path().string()) {
            path += c == '/' ? '\\' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
        return path;
    }

    // A valid 8.3 name, so that tests can type the directory's full path.
    testing::ScratchFolder folder_{"TLM"};
    const fs::path& directory_ = folder_.path();
    host::PosixFileSystem host_;
};

TEST_F(DiskFiles, WorkingDirectoryIsNotMistakenForAFolderThatDiffersInCase) {
    fs::create_directory("PROJ");
    fs::create_directory("proj");
    fs::current_path("proj");
    put("SRC.SCM", "one\r\n");
    FileTable files(host_);
    files.openForReading(1, "src.scm");
    files.openForWriting(2, "OUTPUT.SCA");
    files.writeLine(2, files.readLine(1));
    files.closeAll();
    EXPECT_EQ(get("OUTPUT.SCA"), "one\r\n");
    EXPECT_FALSE(fs::exists(directory_ / "PROJ" / "OUTPUT.SCA"));
}

TEST_F(DiskFiles, LongerOldOutputEndsAsLongAsTheNewOne) {
    put("OUTPUT.SCA", std::string(5000, 'o'));
    put("SRC.SCM", "one\r\ntwo\r\n");
    FileTable files(host_);
    files.openForReading(1, "src.scm");
    files.openForWriting(2, "OUTPUT.SCA");
    do {
        files.writeLine(2, files.readLine(1));
    } while (!files.atEndOfData(1));
    files.closeAll();
    EXPECT_EQ(get("OUTPUT.SCA"), "one\r\ntwo\r\n");
}

TEST_F(DiskFiles, NeverWrittenOutputEndsEmpty) {
    put("OUTPUT.SCA", "old\r\n");
    FileTable files(host_);
    files.openForWriting(2, "OUTPUT.SCA");
    EXPECT_EQ(get("OUTPUT.SCA"), "old\r\n");  // untouched until the first write-out
    files.closeAll();
    EXPECT_EQ(fs::file_size("OUTPUT.SCA"), 0u);
}

TEST_F(DiskFiles, NewOutputIsCreatedUnderTheNormalisedSpelling) {
    FileTable files(host_);
    files.openForWriting(2, "output.sca");
    files.writeLine(2, "x");
    files.closeAll();
    EXPECT_EQ(get("OUTPUT.SCA"), "x\r\n");
    EXPECT_FALSE(fs::exists(directory_ / "output.sca"));
}

TEST_F(DiskFiles, OutputAsSourceIsRefusedUnderEveryNameAndLeftAlone) {
    put("output.sca", "keep me\r\n");
    fs::create_symlink("output.sca", "SOFT.SCM");
    fs::create_hard_link("output.sca", "hard.scm");
    fs::create_directory("sub");
    fs::create_symlink("../output.sca", "sub/Up.Scm");
    const std::string sources[] = {"output.sca", "OUTPUT.SCA", "Output.Sca", dosDirectory() + "\\OUTPUT.SCA",
                                   "soft.scm",   "HARD.SCM",   "sub\\up.scm"};
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        FileTable files(host_);
        files.openForReading(1, source);
        EXPECT_EQ(raised([&] { files.openForWriting(2, "OUTPUT.SCA"); }), 55);
        EXPECT_FALSE(files.isOpen(2));
        files.closeAll();
        EXPECT_EQ(get("output.sca"), "keep me\r\n");
    }
    EXPECT_FALSE(fs::exists(directory_ / "OUTPUT.SCA"));
}

TEST_F(DiskFiles, StoredCaseIsFoundAndExactSpellingWins) {
    put("Edam.Scm", "edam\r\n");
    fs::create_directory("Maps");
    put("Maps/area.scm", "area\r\n");
    put("SAME.SCM", "upper\r\n");
    put("same.scm", "lower\r\n");
    put("twin.scm", "lower twin\r\n");
    put("Twin.scm", "capital twin\r\n");
    FileTable files(host_);
    files.openForReading(1, "edam.scm");
    EXPECT_EQ(files.readLine(1), "edam");
    files.openForReading(2, "MAPS/Area.scm");
    EXPECT_EQ(files.readLine(2), "area");
    files.openForReading(3, "same.scm");
    EXPECT_EQ(files.readLine(3), "upper");
    files.openForReading(4, "twin.scm");
    EXPECT_EQ(files.readLine(4), "capital twin");  // "Twin.scm" sorts before "twin.scm"
    files.closeAll();
}

TEST_F(DiskFiles, UmlautNamesAreFoundInTheHostsSpelling) {
    put("M\xc3\xbcll.scm", "m\x81ll\r\n");  // Müll.scm
    fs::create_directory("\xc3\x84rger");    // Ärger
    put("\xc3\x84rger/gr\xc3\xbcn.scm", "gr\x81n\r\n");
    FileTable files(host_);
    files.openForReading(1, "M\x81ll.scm");
    EXPECT_EQ(files.readLine(1), "m\x81ll");
    files.openForReading(2, "M\x9aLL.SCM");
    EXPECT_EQ(files.readLine(2), "m\x81ll");
    files.openForReading(3, "\x84rger\\GR\x9aN.SCM");
    EXPECT_EQ(files.readLine(3), "gr\x81n");
    EXPECT_EQ(raised([&] { files.openForReading(4, "MULL.SCM"); }), 53);
    files.openForWriting(5, "OUTPUT.SCA");
    files.closeAll();
    EXPECT_TRUE(fs::exists(directory_ / "OUTPUT.SCA"));
}

TEST_F(DiskFiles, RefusalsOfTheHost) {
    fs::create_directory("folder");
    put("SRC.SCM", "a\r\n");
    FileTable files(host_);
    EXPECT_EQ(raised([&] { files.openForReading(1, "missing.scm"); }), 53);
    EXPECT_EQ(raised([&] { files.openForReading(1, "nodir\\src.scm"); }), 76);
    EXPECT_EQ(raised([&] { files.openForReading(1, "src.scm\\x"); }), 76);
    EXPECT_EQ(raised([&] { files.openForWriting(2, "nodir\\OUT.SCA"); }), 76);
    EXPECT_EQ(raised([&] { files.openForReading(1, "folder"); }), 75);
    EXPECT_EQ(raised([&] { files.openForWriting(2, "folder"); }), 75);
    EXPECT_EQ(raised([&] { files.openForReading(1, "folder\\"); }), 75);
    EXPECT_EQ(raised([&] { files.openForReading(1, "c:"); }), 75);
    EXPECT_EQ(files.openCount(), 0);
}

TEST_F(DiskFiles, HostCharacterDevices) {
    if (!fs::exists("/dev/null") || !fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/null or /dev/full";
    FileTable files(host_);
    files.openForReading(1, "c:\\dev\\null");
    EXPECT_EQ(raised([&] { files.readLine(1); }), 62);
    // The same full path is not opened twice, not even a device.
    EXPECT_EQ(raised([&] { files.openForWriting(2, "c:\\dev\\null"); }), 55);
    files.closeAll();
    files.openForWriting(2, "c:\\dev\\null");
    files.writeLine(2, "discarded");
    // /dev/full refuses every byte with ENOSPC: a full medium.
    files.openForWriting(3, "c:\\dev\\full");
    EXPECT_EQ(raised([&] { files.writeLine(3, "x"); }), 61);
    EXPECT_FALSE(files.isOpen(3));
    files.closeAll();
    EXPECT_EQ(files.openCount(), 0);
}

// A regular file's blocks go straight through its channel, up to its end;
// a call the channel cannot make comes back negative, for the file system's
// own call, which reports it; a device has no channel.
TEST_F(DiskFiles, BlockChannelOfARegularFile) {
    put("SRC.SCM", std::string(700, 's'));
    const host::OpenedFile source = host_.openRead((directory_ / "SRC.SCM").string());
    const host::BlockChannel channel = host_.blockChannel(source.handle);
    ASSERT_TRUE(channel.open());
    std::array<std::uint8_t, 512> block{};
    EXPECT_EQ(host::readStraight(channel, block.data(), block.size()), 512);
    EXPECT_EQ(block[511], 's');
    EXPECT_EQ(host::readStraight(channel, block.data(), block.size()), 188);
    EXPECT_EQ(host::readStraight(channel, block.data(), block.size()), 0);
    // Open for reading only.
    EXPECT_LT(host::writeStraight(channel, block.data(), 1), 0);
    EXPECT_THROW(host_.write(source.handle, block.data(), 1), host::FileError);
    host_.close(source.handle);

    put("OUT.SCA", "");
    const host::OpenedFile output = host_.openWrite((directory_ / "OUT.SCA").string());
    const host::BlockChannel written = host_.blockChannel(output.handle);
    ASSERT_TRUE(written.open());
    EXPECT_EQ(host::writeStraight(written, block.data(), 100), 100);
    EXPECT_LT(host::readStraight(written, block.data(), 1), 0);
    host_.close(output.handle);
    EXPECT_EQ(get("OUT.SCA"), std::string(100, 's'));

    if (fs::exists("/dev/null")) {
        const host::OpenedFile device = host_.openRead("/dev/null");
        EXPECT_FALSE(host_.blockChannel(device.handle).open());
        host_.close(device.handle);
    }
}

}  // namespace
}  // namespace tolmar::textfile
