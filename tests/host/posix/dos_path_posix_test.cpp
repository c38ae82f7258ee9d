// Host names in UTF-8 against DOS names in code page 437.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/posix/dos_path_posix.h"

namespace tolmar::host {
namespace {

TEST(HostNames, NameMatchesComponentIgnoringCaseThroughCodePage437) {
    struct Case {
        const char* entry;      // the host's name, UTF-8
        const char* component;  // the DOS name: a-z made upper case, 0x80-0xFF as typed
        bool matches;
    };
    for (const Case& c : {
             Case{"edam.scm", "EDAM.SCM", true},
             Case{"M\xc3\xbcll.scm", "M\x81LL.SCM", true},   // ü typed as ü
             Case{"M\xc3\xbcll.scm", "M\x9aLL.SCM", true},   // ü typed as Ü
             Case{"M\xc3\x9cLL.SCM", "M\x81LL.SCM", true},   // Ü typed as ü
             Case{"\xc3\xa4rger", "\x8eRGER", true},         // ä, Ä
             Case{"\xc3\x96l", "\x94L", true},               // Ö, ö
             Case{"caf\xc3\xa9", "CAF\x90", true},           // é, É
             Case{"ma\xc3\xb1" "ana", "MA\xa5" "ANA", true},  // ñ, Ñ
             Case{"gr\xc3\x9f" "e", "GR\xe1" "E", true},      // ß, no capital
             Case{"\xc3\xa2me", "\x83ME", true},              // â
             Case{"\xc3\x82me", "\x83ME", false},             // Â: code page 437 has none
             Case{"Mull.scm", "M\x81LL.SCM", false},
             Case{"M\xc3\xbcll.scm", "MULL.SCM", false},
             Case{"M\xc3\xbclll.scm", "M\x81LL.SCM", false},
             Case{"M\xc3\xbc", "M\x81LL", false},
             Case{"M\xc3ll", "M\x81LL", false},               // no well-formed UTF-8
             Case{"M\xc1\xbcll", "M\x81LL", false},           // an overlong form
             Case{"m\x81ll.scm", "M\x9aLL.SCM", true},        // bytes copied from DOS as they were
             Case{"\xe2\x94\x80", "\xc4", true},              // a box glyph, three bytes in UTF-8
         }) {
        EXPECT_EQ(namesComponent(c.entry, c.component), c.matches) << c.entry << " / " << c.component;
    }
}

TEST(HostNames, ExactSpellingWinsElseTheFirstInByteOrder) {
    struct Case {
        std::vector<std::string> entries;
        const char* component;
        std::optional<std::string> picked;
    };
    for (const Case& c : {
             Case{{"m\xc3\xbcll.scm", "M\xc3\xbcll.scm", "M\xc3\x9cLL.SCM"}, "M\x81LL.SCM", "M\xc3\x9cLL.SCM"},
             Case{{"M\xc3\xbcll.scm", "M\xc3\xbcLL.SCM", "M\xc3\x9cLL.SCM"}, "M\x81LL.SCM", "M\xc3\xbcLL.SCM"},
             Case{{"M\xc3\xbcLL.SCM", "M\x81LL.SCM"}, "M\x81LL.SCM", "M\xc3\xbcLL.SCM"},
             Case{{"M\xc3\x9cLL.SCM", "M\x81LL.SCM"}, "M\x81LL.SCM", "M\x81LL.SCM"},
             Case{{"edam.scm", "Edam.Scm"}, "EDAM.SCM", "Edam.Scm"},
             Case{{"Mull.scm"}, "M\x81LL.SCM", std::nullopt},
         }) {
        EXPECT_EQ(pickEntry(c.component, c.entries), c.picked) << c.component;
    }
}

TEST(HostNames, HostSpellingIsTheUtf8OfTheGlyphs) {
    EXPECT_EQ(hostSpelling("M\x81LL.SCM"), "M\xc3\xbcLL.SCM");
    EXPECT_EQ(hostSpelling("GR\xe1" "E"), "GR\xc3\x9f" "E");
    EXPECT_EQ(hostSpelling("\xc4"), "\xe2\x94\x80");
    EXPECT_EQ(hostSpelling("OUTPUT.SCA"), "OUTPUT.SCA");
}

// The working directory's names come back whole and as the host spells
// them, also where one holds a backslash; the rest is split at separators.
TEST(HostNames, ComponentsBelowTheRootKeepTheWorkingDirectorysNamesWhole) {
    const struct {
        const char* fullPath;
        const char* workingDirectory;
        std::vector<std::string> components;
    } cases[] = {
        {"C:\\HOME\\ANN\\S.SCM", "/home/ann", {"home", "ann", "S.SCM"}},
        {"C:\\HOME\\ANN", "/home/ann", {"home", "ann"}},
        {"C:\\HOME\\ANN\\", "/home/ann", {"home", "ann", ""}},
        {"C:\\HOME\\ANNA\\S.SCM", "/home/ann", {"home", "ANNA", "S.SCM"}},
        {"C:/HOME\\\\ANN/SUB\\S.SCM", "/home/ann", {"home", "ann", "SUB", "S.SCM"}},
        {"C:\\", "/home/ann", {}},
        {"C:\\R\\A\\B\\S.SCM", "/r/a\\b", {"r", "a\\b", "S.SCM"}},
        {"C:\\R\\A\\B", "/r/a\\b", {"r", "a\\b"}},
        // Left by "..", or a folder beside it: split as typed.
        {"C:\\R\\T.SCM", "/r/a\\b", {"r", "T.SCM"}},
        {"C:\\R\\A\\BC\\S.SCM", "/r/a\\b", {"r", "A", "BC", "S.SCM"}},
        {"C:\\R\\A\\S.SCM", "/r/a\\b", {"r", "A", "S.SCM"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fullPath) + " in " + c.workingDirectory);
        EXPECT_EQ(componentsBelowRoot(c.fullPath, c.workingDirectory), c.components);
    }
}

}  // namespace
}  // namespace tolmar::host
