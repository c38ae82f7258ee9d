/*
 * Checks how normaliseFileName turns a name as typed into an upper-case full path, a device or a
 * raised error number. The tests are tables of names and expected outcomes, run against fake
 * drives whose current directories the tests choose. The helper normalised folds a path or an
 * error number into one variant, so that accepted and refused names can share a table.
 */
#include "textfile/file_name.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "common/run_error.h"
#include "support/one_drive.h"

namespace tolmar::textfile {
namespace {

// A full path, or the number raised.
std::variant<std::string, int> normalised(const std::string& name, const std::string& cwd = "/tmp/work") {
    try {
        testing::OneDrive drives(cwd);
        FileName result = normaliseFileName(name, drives);
        // Fails for a name taken as a device, so a device name belongs here only when it is
        // expected to raise.
        EXPECT_EQ(result.device, Device::none);
        return result.fullPath;
    } catch (const RunError& error) {
        EXPECT_EQ(error.site(), Site::normaliseFileName);
        return error.number();
    }
}

using Outcome = std::variant<std::string, int>;

struct NameCase {
    std::string name;
    std::variant<std::string, int> expected;
};

TEST(NormaliseFileName, Paths) {
    const std::string seventeen = "\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH"
                                  "\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH";  // 117 bytes
    // Without a dot, the ninth to eleventh characters become the extension and the rest is
    // dropped: abcdefghijklm gives ABCDEFGH.IJK. With a dot, a base of nine characters is refused
    // with 64, while a long extension is cut. From \TMP\WORK two double dots reach the root and a
    // third gives 64. Slashes in a rooted name stay as typed.
    const NameCase cases[] = {
        {"scenery.scm", "C:\\TMP\\WORK\\SCENERY.SCM"},
        {"SCENERY.SCM", "C:\\TMP\\WORK\\SCENERY.SCM"},
        {"abcdefghij", "C:\\TMP\\WORK\\ABCDEFGH.IJ"},
        {"abc.scmx", "C:\\TMP\\WORK\\ABC.SCM"},
        {"abcdefghijklm", "C:\\TMP\\WORK\\ABCDEFGH.IJK"},
        {"abcdefghi.scm", 64},
        {"*.scm", 64},
        {"a?.scm", 64},
        {"c:\\a*\\x.scm", "C:\\A*\\X.SCM"},
        {".scm", 64},
        {"a;b", 64},
        {" a.scm", 64},
        {"c:\\ a\\b", 64},
        {"a\x01" "b", 64},
        {"a\"b", 64}, {"a+b", 64}, {"a,b", 64}, {"a<b", 64}, {"a=b", 64},
        {"a>b", 64}, {"a[b", 64}, {"a]b", 64}, {"a|b", 64},
        {"a.b.c", 64},
        {"", 52},
        {"a.scm   ", "C:\\TMP\\WORK\\A.SCM"},
        {std::string("a.scm \0", 7), "C:\\TMP\\WORK\\A.SCM"},
        {"\x84rger.scm", "C:\\TMP\\WORK\\\x84RGER.SCM"},
        {"a b.scm", "C:\\TMP\\WORK\\A B.SCM"},
        // Dots and double dots.
        {".\\a", "C:\\TMP\\WORK\\A"},
        {"..\\a", "C:\\TMP\\A"},
        {"..\\..\\a", "C:\\A"},
        {"..\\..\\..\\a", 64},
        {"\\..\\a", 64},
        {"a\\.\\b", "C:\\TMP\\WORK\\A\\B"},
        {"a\\..", "C:\\TMP\\WORK"},
        {"...", 64},
        {"..a", 64},
        {".a\\b", 64},
        // Drives and roots.
        {"c:a.b", "C:\\TMP\\WORK\\A.B"},
        {"C:\\a.b", "C:\\A.B"},
        {"c:/dir/a.b", "C:/DIR/A.B"},
        {"/a.b", "C:/A.B"},
        {"d:a", 68},
        {"a:\\x", 68},
        {"1:x", 68},
        {"c:", "C:\\TMP\\WORK\\"},
        {"   ", "C:\\TMP\\WORK\\"},
        {"c:\\", "C:\\"},
        {"c:\\a\\..", "C:\\"},
        {"\\\\server\\share\\a.b", "\\\\SERVER\\SHARE\\A.B"},
        {"kybd", "C:\\TMP\\WORK\\KYBD"},
        // 129 bytes in all are the limit.
        {"c:" + seventeen + "\\abcdef.xy", "C:" + seventeen + "\\ABCDEF.XY"},
        {"c:" + seventeen + "\\abcdefg.xy", 64},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(normalised(c.name), c.expected);
    }
    // Guards the limit case itself: 2 bytes for the drive, 117 for the directories and 10 for
    // \ABCDEF.XY make 129. It is found by position, so new cases must go in before the last two.
    EXPECT_EQ(std::get<std::string>(cases[std::size(cases) - 2].expected).size(), 129u);
}

TEST(NormaliseFileName, WorkingDirectory) {
    EXPECT_EQ(normalised("a", "/"), Outcome("C:\\A"));
    EXPECT_EQ(normalised("a", "/home/Ann/proj-1"), Outcome("C:\\HOME\\ANN\\PROJ-1\\A"));
    // Host names are not put through the name tests, but count toward the length.
    EXPECT_EQ(normalised("a", "/my dir;x/long directory name"),
              Outcome("C:\\MY DIR;X\\LONG DIRECTORY NAME\\A"));
    EXPECT_EQ(normalised("a", "/" + std::string(125, 'd')), Outcome(64));
    EXPECT_EQ(normalised("c:\\a", "/" + std::string(125, 'd')), Outcome("C:\\A"));
}

// A host with several drives, each with its own current directory, as on
// Windows: a name is completed with the directory of its own drive, and
// only the drive a relative name needs is asked for it.
class TwoDrives final : public host::Drives {
public:
    char currentDrive() override { return 'D'; }
    bool hasDrive(char drive) override { return drive == 'C' || drive == 'D'; }
    std::vector<std::string> currentDirectory(char drive) override {
        // Collects one letter for each request, so an empty string shows that no directory was
        // asked for, and a second request for the same drive would show as well.
        asked += drive;
        if (drive == 'C') return {"Windows"};
        return {"Scenery", "alps"};
    }
    std::string asked;
};

TEST(NormaliseFileName, EachDriveHasItsOwnCurrentDirectory) {
    const struct {
        const char* name;
        Outcome expected;
        const char* asked;
    } cases[] = {
        {"a.scm", "D:\\SCENERY\\ALPS\\A.SCM", "D"},
        {"c:a.scm", "C:\\WINDOWS\\A.SCM", "C"},
        {"d:..\\b", "D:\\SCENERY\\B", "D"},
        {"c:\\a", "C:\\A", ""},
        {"\\a", "D:\\A", ""},
        {"e:a", 68, ""},
        {"1:a", 68, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New drives for each case, so that asked holds the letters of this name alone.
        TwoDrives drives;
        Outcome outcome;
        try {
            outcome = normaliseFileName(c.name, drives).fullPath;
        } catch (const RunError& error) {
            outcome = error.number();
        }
        EXPECT_EQ(outcome, c.expected);
        EXPECT_EQ(drives.asked, c.asked);
    }
}

TEST(NormaliseFileName, Devices) {
    const struct {
        const char* name;
        Device device;
    } cases[] = {
        {"kybd:", Device::keyboard}, {"KyBd:anything", Device::keyboard}, {"scrn:", Device::screen},
        {"CONS:", Device::console},  {"com1:", Device::com1},             {"COM2:9600,n,8", Device::com2},
        {"lpt1:", Device::lpt1},     {"lpt2:", Device::lpt2},             {"Lpt3:", Device::lpt3},
        {"pipe:", Device::pipe},
    };
    testing::OneDrive drives("/tmp");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(normaliseFileName(c.name, drives).device, c.device);
    }
    // The colon makes the device: without it the same four letters are an ordinary file name. A
    // longer word before a colon that is no known device gives 64, not the 68 of a missing drive
    // letter.
    EXPECT_EQ(normaliseFileName("kybd", drives).device, Device::none);
    EXPECT_EQ(normalised("nul1:"), Outcome(64));
}

}  // namespace
}  // namespace tolmar::textfile
