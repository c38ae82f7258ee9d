// The text file layer on the real host file system, in a temporary
// directory that is the working directory while each test runs.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "common/run_error.h"
#include "conversion/convert_source.h"
#include "host/posix/posix_file_system.h"
#include "support/raised.h"
#include "support/scratch_folder.h"
#include "textfile/file_table.h"
#include "support/read_line.h"

namespace tolmar::textfile {
namespace {

namespace fs = std::filesystem;

using testing::raised;

// Files are prepared and checked with put and get, which go round the table under test. Written
// lines can stay in the table until a write-out, so closeAll comes before finished output is
// checked.
class DiskFiles : public ::testing::Test {
protected:
    static void put(const std::string& name, const std::string& content) { testing::putFile(name, content); }
    static std::string get(const std::string& name) { return testing::fileContent(name); }
    // The working directory as the program names it: C: and upper case.
    std::string dosDirectory() const {
        // /tmp/TLMx becomes C:\TMP\TLMX: the first slash gives the backslash after the colon. Only
        // a to z are raised; other bytes stay as they are.
        std::string path = "C:";
        for (char c : fs::current_path().string()) {
            path += c == '/' ? '\\' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
        return path;
    }

    // A valid 8.3 name, so that tests can type the directory's full path.
    testing::ScratchFolder folder_{"TLM"};
    // Must stay below folder_: members are initialised in the order they are declared, and this
    // one calls folder_.path().
    const fs::path& directory_ = folder_.path();
    host::PosixFileSystem host_;
};

// An exact spelling wins over one that differs in case, so a lookup that started from the
// upper-cased working directory would pick PROJ. The plain name must be sought in proj, where the
// process really stands.
TEST_F(DiskFiles, WorkingDirectoryIsNotMistakenForAFolderThatDiffersInCase) {
    fs::create_directory("PROJ");
    fs::create_directory("proj");
    fs::current_path("proj");
    put("SRC.SCM", "one\r\n");
    FileTable files(host_);
    files.openForReading(1, "src.scm");
    files.openForWriting(2, "OUTPUT.SCA");
    files.writeLine(2, tolmar::testing::readLine(files, 1));
    files.closeAll();
    EXPECT_EQ(get("OUTPUT.SCA"), "one\r\n");
    EXPECT_FALSE(fs::exists(directory_ / "PROJ" / "OUTPUT.SCA"));
}

// The new output is 10 bytes against 5000 old ones; without a cut at the end, 4990 old bytes would
// follow it.
TEST_F(DiskFiles, LongerOldOutputEndsAsLongAsTheNewOne) {
    put("OUTPUT.SCA", std::string(5000, 'o'));
    put("SRC.SCM", "one\r\ntwo\r\n");
    FileTable files(host_);
    files.openForReading(1, "src.scm");
    files.openForWriting(2, "OUTPUT.SCA");
    do {
        files.writeLine(2, tolmar::testing::readLine(files, 1));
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

// OUTPUT.SCA leads to output.sca because case is ignored. Comparing paths is not enough to refuse
// the links: a hard link is a directory entry of its own, so the two must be recognised as one
// file.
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
        // The refusal has to come before the output is emptied, or the content check below would
        // find the source gone.
        EXPECT_EQ(raised([&] { files.openForWriting(2, "OUTPUT.SCA"); }), 55);
        EXPECT_FALSE(files.isOpen(2));
        files.closeAll();
        EXPECT_EQ(get("output.sca"), "keep me\r\n");
    }
    EXPECT_FALSE(fs::exists(directory_ / "OUTPUT.SCA"));
}

// The lock belongs to the open file, so two tables of one process stand for
// two runs. A source is read by both meanwhile.
TEST_F(DiskFiles, OutputHeldByAnotherRunGivesSeventyAndStaysAsItIs) {
    put("SRC.SCM", "one\r\n");
    put("OUTPUT.SCA", "old\r\n");
    host::PosixFileSystem otherHost;
    FileTable first(host_);
    FileTable second(otherHost);
    first.openForReading(1, "src.scm");
    first.openForWriting(2, "OUTPUT.SCA");
    second.openForReading(1, "src.scm");
    EXPECT_EQ(raised([&] { second.openForWriting(2, "output.sca"); }), 70);
    EXPECT_FALSE(second.isOpen(2));
    EXPECT_EQ(get("OUTPUT.SCA"), "old\r\n");
    first.writeLine(2, tolmar::testing::readLine(first, 1));
    first.closeAll();
    EXPECT_EQ(get("OUTPUT.SCA"), "one\r\n");
    // Closed, it is free for the next run.
    second.openForWriting(2, "OUTPUT.SCA");
    second.closeAll();
    EXPECT_EQ(fs::file_size("OUTPUT.SCA"), 0u);
}

// The real host with a hook: another program's doing just before the
// creation of a file that the look-up did not find.
class HookedHost final : public host::FileSystem {
public:
    std::function<void()> beforeCreate;

    char currentDrive() override { return real_.currentDrive(); }
    bool hasDrive(char drive) override { return real_.hasDrive(drive); }
    std::vector<std::string> currentDirectory(char drive) override { return real_.currentDirectory(drive); }
    host::Resolution find(std::string_view fullPath) override { return real_.find(fullPath); }
    host::OpenedFile openRead(const std::string& hostPath) override { return real_.openRead(hostPath); }
    host::OpenedFile openWrite(const std::string& hostPath) override { return real_.openWrite(hostPath); }
    std::optional<host::OpenedFile> create(const std::string& hostPath) override {
        if (beforeCreate) std::exchange(beforeCreate, nullptr)();
        return real_.create(hostPath);
    }
    host::OpenedFile openSerialPort(int number) override { return real_.openSerialPort(number); }
    std::size_t read(host::FileHandle handle, std::uint8_t* buffer, std::size_t size) override {
        return real_.read(handle, buffer, size);
    }
    std::size_t write(host::FileHandle handle, const std::uint8_t* data, std::size_t size) override {
        return real_.write(handle, data, size);
    }
    void truncate(host::FileHandle handle) override { real_.truncate(handle); }
    void lockForWriting(host::FileHandle handle) override { real_.lockForWriting(handle); }
    void close(host::FileHandle handle) override { real_.close(handle); }
    host::OpenedFile openStandardStream(host::StandardStream stream) override {
        return real_.openStandardStream(stream);
    }
    std::string pathBeside(const std::string& hostPath, std::string_view name) override {
        return real_.pathBeside(hostPath, name);
    }
    host::HostEntry inspect(const std::string& hostPath) override { return real_.inspect(hostPath); }
    host::OpenedFile createBeside(const std::string& hostPath, std::string& createdPath) override {
        return real_.createBeside(hostPath, createdPath);
    }
    void replace(const std::string& fromPath, const std::string& toPath) override { real_.replace(fromPath, toPath); }
    void remove(const std::string& hostPath) override { real_.remove(hostPath); }

private:
    host::PosixFileSystem real_;
};

// A link planted between the look-up and the creation is never followed: to
// nothing it gives 75 and nothing is made at its end; to the source being
// read it is that file (55). A link that was there before is written through
// as every tool does; one to nothing gives 75 too.
TEST_F(DiskFiles, LinksAtTheOutputsNameAreFollowedOnlyByTheRulesForAnExistingFile) {
    put("SRC.SCM", "source\r\n");
    HookedHost host;
    {
        FileTable files(host);
        host.beforeCreate = [] { fs::create_symlink("NOWHERE.TXT", "OUTPUT.SCA"); };
        EXPECT_EQ(raised([&] { files.openForWriting(2, "OUTPUT.SCA"); }), 75);
        EXPECT_FALSE(fs::exists("NOWHERE.TXT"));
        fs::remove("OUTPUT.SCA");

        files.openForReading(1, "SRC.SCM");
        host.beforeCreate = [] { fs::create_symlink("SRC.SCM", "OUTPUT.SCA"); };
        EXPECT_EQ(raised([&] { files.openForWriting(2, "OUTPUT.SCA"); }), 55);
        files.closeAll();
        EXPECT_EQ(get("SRC.SCM"), "source\r\n");
        fs::remove("OUTPUT.SCA");
    }
    fs::create_symlink("NOWHERE.TXT", "OUTPUT.SCA");
    {
        FileTable files(host_);
        EXPECT_EQ(raised([&] { files.openForWriting(2, "OUTPUT.SCA"); }), 75);
        EXPECT_FALSE(fs::exists("NOWHERE.TXT"));
    }
    fs::remove("OUTPUT.SCA");
    put("TARGET.TXT", "old and longer\r\n");
    fs::create_symlink("TARGET.TXT", "OUTPUT.SCA");
    FileTable files(host_);
    files.openForWriting(2, "OUTPUT.SCA");
    files.writeLine(2, "new");
    files.closeAll();
    EXPECT_TRUE(fs::is_symlink("OUTPUT.SCA"));
    EXPECT_EQ(get("TARGET.TXT"), "new\r\n");
}

// A pipe named OUTPUT.SCA: with nobody reading it the open ends at once
// with 68 rather than waiting where no key reaches the program; with a
// reader it takes the lines (a pipe has nothing to cut).
TEST_F(DiskFiles, APipeAsTheOutputNeedsAReader) {
    ASSERT_EQ(::mkfifo("OUTPUT.SCA", 0600), 0);
    FileTable files(host_);
    EXPECT_EQ(raised([&] { files.openForWriting(2, "OUTPUT.SCA"); }), 68);
    EXPECT_EQ(files.openCount(), 0);

    const int reader = ::open("OUTPUT.SCA", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    files.openForWriting(2, "OUTPUT.SCA");
    files.writeLine(2, std::string(600, 'a'));
    files.writeLine(2, "b");
    files.closeAll();
    std::string got(2000, '\0');
    const ssize_t n = ::read(reader, got.data(), got.size());
    ::close(reader);
    ASSERT_GE(n, 0);
    got.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(got, std::string(600, 'a') + "\r\nb\r\n");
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
    EXPECT_EQ(tolmar::testing::readLine(files, 1), "edam");
    files.openForReading(2, "MAPS/Area.scm");
    EXPECT_EQ(tolmar::testing::readLine(files, 2), "area");
    files.openForReading(3, "same.scm");
    EXPECT_EQ(tolmar::testing::readLine(files, 3), "upper");
    // Neither file is spelled TWIN.SCM, so no exact match decides; T is 0x54 and t is 0x74.
    files.openForReading(4, "twin.scm");
    EXPECT_EQ(tolmar::testing::readLine(files, 4), "capital twin");  // "Twin.scm" sorts before "twin.scm"
    files.closeAll();
}

TEST_F(DiskFiles, UmlautNamesAreFoundInTheHostsSpelling) {
    // The name is UTF-8 but the content holds the code page 437 byte 0x81. Reading must hand that
    // byte back unchanged: only names are translated.
    put("M\xc3\xbcll.scm", "m\x81ll\r\n");  // Müll.scm
    fs::create_directory("\xc3\x84rger");    // Ärger
    put("\xc3\x84rger/gr\xc3\xbcn.scm", "gr\x81n\r\n");
    FileTable files(host_);
    files.openForReading(1, "M\x81ll.scm");
    EXPECT_EQ(tolmar::testing::readLine(files, 1), "m\x81ll");
    // 0x9A is the capital of 0x81 in code page 437, so both forms lead to one file, here open
    // twice for reading.
    files.openForReading(2, "M\x9aLL.SCM");
    EXPECT_EQ(tolmar::testing::readLine(files, 2), "m\x81ll");
    files.openForReading(3, "\x84rger\\GR\x9aN.SCM");
    EXPECT_EQ(tolmar::testing::readLine(files, 3), "gr\x81n");
    EXPECT_EQ(raised([&] { files.openForReading(4, "MULL.SCM"); }), 53);
    files.openForWriting(5, "OUTPUT.SCA");
    files.closeAll();
    EXPECT_TRUE(fs::exists(directory_ / "OUTPUT.SCA"));
}

// 53 is a missing file in a folder that exists, 76 a path whose folder part is missing or is
// itself a file, 75 a folder where a file is wanted. A refused open must leave its number free.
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
    EXPECT_EQ(raised([&] { tolmar::testing::readLine(files, 1); }), 62);
    // The same full path is not opened twice, not even a device.
    EXPECT_EQ(raised([&] { files.openForWriting(2, "c:\\dev\\null"); }), 55);
    files.closeAll();
    files.openForWriting(2, "c:\\dev\\null");
    files.writeLine(2, "discarded");
    // /dev/full refuses every byte with ENOSPC: a full medium.
    files.openForWriting(3, "c:\\dev\\full");
    // The refusal shows in writeLine itself, not later when the file is closed.
    EXPECT_EQ(raised([&] { files.writeLine(3, "x"); }), 61);
    EXPECT_FALSE(files.isOpen(3));
    files.closeAll();
    EXPECT_EQ(files.openCount(), 0);
}

// The descriptor the table holds for path, found among the process's own.
int descriptorOf(const fs::path& path) {
    // These links hold absolute paths, so a relative path would never match.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error) == path) return std::stoi(entry.path().filename().string());
    }
    return -1;
}

// A source whose read fails once in the middle and gives its end after
// that (a socket whose peer went away unread: its reads give some lines,
// ECONNRESET once, then 0), and an output that the host lets grow to 1000
// bytes only: each ends the run at once with its number.
TEST_F(DiskFiles, OneFailedReadOrWriteOnTheHostEndsTheRun) {
    // 35 bytes with its CR LF, so 700 bytes are 20 whole lines.
    const std::string oneLine = "Area( 5 N47:35:00 E010:40:00 22 )\r\n";
    std::string lines;
    while (lines.size() < 700) lines += oneLine;
    put("SRC.SCM", lines);
    {
        FileTable files(host_);
        files.openForReading(1, "src.scm");
        files.openForWriting(2, "OUTPUT.SCA");
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        // 600 bytes are 17 lines (595 bytes) and 5 bytes of the 18th, so the failure falls inside
        // a line.
        ASSERT_EQ(::write(pair[1], lines.data(), 600), 600);
        ASSERT_EQ(::write(pair[0], "x", 1), 1);  // left unread by the peer
        ::close(pair[1]);
        const int source = descriptorOf(fs::absolute("SRC.SCM"));
        // Turns away -1 and the three standard streams, which dup2 must not replace.
        ASSERT_GE(source, 3);
        // The table keeps its descriptor number, but the socket now answers on it. This comes
        // after the opens, which need the real file, and before the first line is read.
        ASSERT_EQ(::dup2(pair[0], source), source);
        ::close(pair[0]);
        TextLine line, rewritten;
        EXPECT_EQ(raised([&] { conversion::convertSource(files, 1, 2, line, rewritten); }), 75);
        files.closeAll();
        // The whole lines read before the failure; the one it cut is lost.
        EXPECT_EQ(get("OUTPUT.SCA"), lines.substr(0, 600 / oneLine.size() * oneLine.size()));
    }
    // The output may grow to 1000 bytes: its second write-out is cut short.
    while (lines.size() < 2100) lines += oneLine;
    put("SRC.SCM", lines);
    put("OUTPUT.SCA", "old\r\n");
    {
        FileTable files(host_);
        files.openForReading(1, "src.scm");
        files.openForWriting(2, "OUTPUT.SCA");
        rlimit before{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        // Only the soft limit is lowered; the hard one stays, so the process may raise it again
        // afterwards.
        rlimit small = before;
        small.rlim_cur = 1000;
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, which
        // becomes fullMedium and then 61.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        TextLine line, rewritten;
        // Kept and checked only once the limit and the handler are back, so that a failure message
        // is not written under the limit.
        const int number = raised([&] { conversion::convertSource(files, 1, 2, line, rewritten); });
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(number, 61);
        EXPECT_FALSE(files.isOpen(2));
        files.closeAll();
        // 1000 bytes are 28 lines (980 bytes) and 20 bytes of the 29th: what the host took before
        // the refusal stays.
        EXPECT_EQ(get("OUTPUT.SCA"), lines.substr(0, 1000));
    }
}

}  // namespace
}  // namespace tolmar::textfile
