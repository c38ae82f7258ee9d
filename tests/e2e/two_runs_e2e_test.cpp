// Two runs in one folder at once: the first, on a terminal, converts a slow
// source (a pipe that the test feeds); the second, started meanwhile, must
// find OUTPUT.SCA held and leave it alone.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "e2e/whole_run.h"

namespace tolmar::e2e {
namespace {

struct Converted {
    std::string source;
    std::string output;
};

// count lines of each kind from first on, with what the run makes of them.
Converted sceneryLines(int first, int count) {
    Converted lines;
    for (int i = first; i < first + count; ++i) {
        const std::string n = std::to_string(i);
        lines.source += "Area( 5 N47:35:00 E010:40:00 " + n + " )\r\n  LayerCall( :L" + n + " 8 )\r\n";
        lines.output += "Area( 5 N47:35:00 E010:40:00 " + n + " )\r\n;NeueLayNr \r\n  LayerCall( :L" + n + " NewNr )\r\n";
    }
    return lines;
}

TEST_F(WholeRun, ASecondRunOnTheSameOutputGetsSeventyAndTheFirstConvertsExactly) {
    ASSERT_EQ(::mkfifo((directory_ / "SLOW.SCM").c_str(), 0600), 0);
    // Not inherited by the runs, which would then hold a writer of it themselves.
    const int pipe = ::open((directory_ / "SLOW.SCM").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    put("OTHER.SCM", "RefPoint( 7 other 0.5 )\r\n");
    start();
    answer("slow.scm\r");
    ASSERT_TRUE(h.waitFor([&] { return exists("OUTPUT.SCA"); })) << screen();

    // Enough for a few blocks of output, so that the first run has written
    // some of its file when the second comes.
    const Converted head = sceneryLines(0, 40);
    const Converted tail = sceneryLines(40, 40);
    ASSERT_EQ(::write(pipe, head.source.data(), head.source.size()), static_cast<ssize_t>(head.source.size()));
    ASSERT_TRUE(waitUntilPipeTaken(h, pipe)) << "the run did not take the lines";
    const std::string writtenSoFar = get("OUTPUT.SCA");
    ASSERT_GE(writtenSoFar.size(), 1024u);

    PtyHarness second;
    second.start("/bin/sh", {"-c", "printf 'other.scm\\n' | " TOLMAR_BINARY " >LOG.TXT"}, directory_.string());
    EXPECT_EQ(exitCode(second.waitExit()), 255);
    EXPECT_NE(get("LOG.TXT").find("\r\nZugriff verweigert" + reportTail + "0000:0130\r\n"), std::string::npos)
        << get("LOG.TXT");
    EXPECT_EQ(get("OUTPUT.SCA"), writtenSoFar);

    ASSERT_EQ(::write(pipe, tail.source.data(), tail.source.size()), static_cast<ssize_t>(tail.source.size()));
    ::close(pipe);
    EXPECT_EQ(exitCode(h.waitExit()), 0) << screen();
    EXPECT_EQ(get("OUTPUT.SCA"), head.output + tail.output);
    EXPECT_EQ(get("OTHER.SCM"), "RefPoint( 7 other 0.5 )\r\n");
}

}  // namespace
}  // namespace tolmar::e2e
