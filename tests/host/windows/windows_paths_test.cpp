// The current folder's names: the code page 437 form in the DOS path, the
// host's own names for opening.

#include "host/windows/windows_paths.h"

#include <gtest/gtest.h>

namespace tolmar::host {
namespace {

// Checks how names pass between Windows and the DOS form of code page 437. The first test splits a
// folder with currentFolderOf, then hands the result to hostPathOf with a typed path, which must
// regain the host's spelling as far as its leading components match the folder's. The second test
// converts between wide strings, UTF-8 and code page 437 and back.
TEST(WindowsPaths, TheCurrentFolderKeepsTheHostsNamesBesideItsDosForm) {
    const struct {
        const char* label;
        std::wstring shortPath;  // as GetShortPathNameW gives it
        // A character without a code page 437 form becomes one question mark, so the seven
        // Japanese characters give seven marks.
        std::vector<std::string> dos;
        // Upper case against the mixed case in dos: the match with the folder has to ignore case.
        std::string typed;       // a DOS path the run builds
        // After a component that differs, the rest stays as typed: below ANDERE, PREIS? keeps its
        // question mark.
        std::wstring host;       // what the system is asked for
    } cases[] = {
        {"8.3 aliases", L"C:\\USERS\\ANNAMA~1\\SCENE", {"USERS", "ANNAMA~1", "SCENE"},
         "C:\\USERS\\ANNAMA~1\\SCENE\\A.SCM", L"C:\\USERS\\ANNAMA~1\\SCENE\\A.SCM"},
        {"euro, no alias", L"D:\\Szenen\\Preis\u20ac", {"Szenen", "Preis?"}, "D:\\SZENEN\\PREIS?\\SEE.SCM",
         L"D:\\Szenen\\Preis\u20ac\\SEE.SCM"},
        {"Japanese, no alias", L"Z:\\TLW1\\\u65e5\u672c\u8a9e\u30d5\u30a9\u30eb\u30c0", {"TLW1", "???????"},
         "Z:\\TLW1\\???????\\OUTPUT.SCA", L"Z:\\TLW1\\\u65e5\u672c\u8a9e\u30d5\u30a9\u30eb\u30c0\\OUTPUT.SCA"},
        {"umlaut kept as its byte", L"C:\\M\u00fcller", {"M\x81ller"}, "C:\\M\x81LLER\\X.SCM",
         L"C:\\M\u00fcller\\X.SCM"},
        {"up one folder", L"D:\\Szenen\\Preis\u20ac", {"Szenen", "Preis?"}, "D:\\SZENEN\\X.SCM",
         L"D:\\Szenen\\X.SCM"},
        {"another folder of the same form", L"D:\\Szenen\\Preis\u20ac", {"Szenen", "Preis?"},
         "D:\\ANDERE\\PREIS?\\X.SCM", L"D:\\ANDERE\\PREIS?\\X.SCM"},
        {"the root", L"C:\\", {}, "C:\\X.SCM", L"C:\\X.SCM"},
        {"a directory", L"D:\\Preis\u20ac", {"Preis?"}, "D:\\PREIS?\\", L"D:\\Preis\u20ac\\"},
        {"slashes", L"D:\\Preis\u20ac", {"Preis?"}, "D:/PREIS?/X.SCM", L"D:\\Preis\u20ac\\X.SCM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const CurrentFolder folder = currentFolderOf(c.shortPath);
        EXPECT_EQ(folder.dosComponents, c.dos);
        EXPECT_EQ(hostPathOf(c.typed, folder), c.host);
    }
}

TEST(WindowsPaths, HostNamesCarriedAsUtf8) {
    // The last character lies beyond 16 bits, a surrogate pair in a Windows wide string, and must
    // come out as one four-byte sequence.
    const std::wstring name = L"Z:\\Preis\u20ac\\\u65e5\u672c\\\U0001F600.SCM";
    EXPECT_EQ(utf8FromWide(name), "Z:\\Preis\xe2\x82\xac\\\xe6\x97\xa5\xe6\x9c\xac\\\xf0\x9f\x98\x80.SCM");
    EXPECT_EQ(wideFromUtf8(utf8FromWide(name)), name);
    EXPECT_EQ(wideFromCp437("\x84\x9a\xe1"), L"\u00e4\u00dc\u00df");
    EXPECT_EQ(cp437FromWide(L"\u00e4\u20ac"), "\x84?");
}

}  // namespace
}  // namespace tolmar::host
