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

}  // namespace
}  // namespace tolmar::e2e
