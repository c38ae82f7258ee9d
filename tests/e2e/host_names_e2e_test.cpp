// Host names with umlauts, typed as code page 437 bytes on redirected
// standard input.

#include <gtest/gtest.h>

#include <string>

#include "e2e/whole_run.h"

namespace tolmar::e2e {
namespace {

TEST_F(WholeRun, UmlautNameTypedInCodePage437FindsTheUtf8HostName) {
    put("M\xc3\xbcll.scm", "LayerCall( x 8 )\r\n");  // Müll.scm
    for (const std::string typed : {"M\\201ll.scm", "M\\232LL.SCM"}) {
        fs::remove(directory_ / "OUTPUT.SCA");
        PtyHarness run;
        run.start("/bin/sh", {"-c", "printf '" + typed + "\\r\\n' | " TOLMAR_BINARY " >LOG.TXT"}, directory_.string());
        EXPECT_EQ(exitCode(run.waitExit()), 0) << typed << ": " << get("LOG.TXT");
        EXPECT_EQ(get("OUTPUT.SCA"), ";NeueLayNr \r\nLayerCall( x NewNr )\r\n") << typed;
    }
}

// A folder whose name holds a backslash is the folder the run is in, never
// the one that splitting its name would give (r/a/b beside r/a\b).
TEST_F(WholeRun, AFolderNameWithABackslashIsTheFolderTheRunIsIn) {
    const fs::path here = directory_ / "r" / "a\\b";
    const fs::path split = directory_ / "r" / "a" / "b";
    fs::create_directories(here);
    fs::create_directories(split);
    put("r/a\\b/S.SCM", "LayerCall( x 8 )\r\n");
    put("r/a/b/S.SCM", "RefPoint( 7 wrong 0.5 )\r\n");
    put("r/a/b/OUTPUT.SCA", "not this one\r\n");
    put("r/T.SCM", "RefPoint( 7 up 0.5 )\r\n");
    put("r/a/T.SCM", "RefPoint( 7 wrong 0.5 )\r\n");
    const struct {
        const char* typed;
        const char* output;
    } runs[] = {
        {"S.SCM", ";NeueLayNr \r\nLayerCall( x NewNr )\r\n"},
        {"..\\\\T.SCM", "RefPoint( 7 up 0.5 E= 0.0 )\r\n"},  // printf makes one backslash of two
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.typed);
        PtyHarness run;
        run.start("/bin/sh", {"-c", std::string("printf '") + r.typed + "\\n' | " TOLMAR_BINARY " >../LOG.TXT"},
                  here.string());
        EXPECT_EQ(exitCode(run.waitExit()), 0) << get("r/LOG.TXT");
        EXPECT_EQ(get("r/a\\b/OUTPUT.SCA"), r.output);
        EXPECT_EQ(get("r/a/b/OUTPUT.SCA"), "not this one\r\n");
        EXPECT_FALSE(exists("r/a/OUTPUT.SCA"));
    }
}

// A current folder that no path reaches any more (removed while the shell
// stood in it) gives 76 rather than a file somewhere else.
TEST_F(WholeRun, ACurrentFolderThatIsGoneGives76) {
    const fs::path gone = directory_ / "gone";
    fs::create_directory(gone);
    put("S.SCM", "LayerCall( x 8 )\r\n");
    PtyHarness run;
    run.start("/bin/sh", {"-c", "rmdir \"$PWD\" && printf '../S.SCM\\n' | " TOLMAR_BINARY " >../LOG.TXT"},
              gone.string());
    EXPECT_EQ(exitCode(run.waitExit()), 255);
    EXPECT_NE(get("LOG.TXT").find("\r\nPfad nicht gefunden" + reportTail + "0000:0120\r\n"), std::string::npos)
        << get("LOG.TXT");
    EXPECT_FALSE(exists("OUTPUT.SCA"));
}

}  // namespace
}  // namespace tolmar::e2e
