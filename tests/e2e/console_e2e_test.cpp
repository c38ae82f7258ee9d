/*
 * Runs the console demo as a separate process and judges it by what it leaves on screen, in its
 * output and in its exit status. Most tests start it in a pseudo-terminal through PtyHarness, send
 * raw key bytes and poll until the screen shows the effect, since the demo draws at its own pace.
 * runWithoutTerminal replaces the harness with two pipes and a new session, and the last test
 * redirects the streams to files while a terminal is still there. Tests on a terminal end by
 * checking that its modes were restored.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/pty_harness.h"
#include "e2e/screen_texts.h"

namespace tolmar::e2e {
namespace {

constexpr int exitInterrupted = 3;  // the demo's status after Ctrl-C

TEST(ConsoleE2eTest, PromptTypingInsertModeAndKeyBar) {
    PtyHarness h;
    h.start(TOLMAR_CONSOLE_DEMO);
    ASSERT_TRUE(h.waitForText(2, "Datei ? ")) << h.output();
    ASSERT_TRUE(h.waitFor([&] { return h.cursorVisible(); }));
    EXPECT_EQ(h.rowText(1).substr(0, 5), "Demo ");
    // Cells are counted from 1 as row and column: the prompt's 8 characters fill columns 1 to 8,
    // so typing starts at 9.
    EXPECT_EQ(h.cursor(), (CursorCell{2, 9}));
    EXPECT_EQ(h.cursorShape(), CursorShape::underline);

    h.sendKeys("x");
    ASSERT_TRUE(h.waitFor([&] { return h.rowText(2).substr(8, 1) == "x" && h.cursor().column == 10; }));
    h.sendKeys("\x1b[D\x1b[2~");  // Left, Ins
    EXPECT_TRUE(h.waitFor([&] { return h.cursorShape() == CursorShape::block; }));
    h.sendKeys("\xc3\xa4");  // a typed umlaut, inserted before the x
    EXPECT_TRUE(h.waitForText(2, "Datei ? \xc3\xa4x"));
    h.sendKeys("\x1bOF");  // End switches insert mode off
    EXPECT_TRUE(h.waitFor([&] { return h.cursorShape() == CursorShape::underline; }));
    h.sendKeys("\x14");  // Ctrl-T
    EXPECT_TRUE(h.waitForText(25, "1       2       3       4       5       6       7       8       9       10"));
    // Two typed characters put the end of the text at column 8 + 2 + 1 = 11; showing the key bar
    // must not move the cursor from there.
    EXPECT_EQ(h.cursor(), (CursorCell{2, 11}));

    h.sendKeys("\r");
    EXPECT_TRUE(h.waitForText(3, "Antwort: [\xc3\xa4x]"));
    // rowBytes has one byte per cell, with the umlaut as 0x84, so the answer is 10 + 1 + 1 + 1 =
    // 13 bytes; in rowText the umlaut takes two.
    EXPECT_EQ(h.rowBytes(3).substr(0, 13), "Antwort: [\x84x]");
    EXPECT_EQ(exitCode(h.waitExit()), 0);
    EXPECT_EQ(h.rowText(25).find_first_not_of(' '), std::string::npos) << "key bar removed";
    EXPECT_TRUE(h.cursorVisible());
    EXPECT_TRUE(h.modesRestored());
    EXPECT_NE(h.output().find("\x1b[0 q"), std::string::npos) << "cursor form reset";
}

TEST(ConsoleE2eTest, CtrlCWritesUnterbrochenAfterTheTypedText) {
    PtyHarness h;
    h.start(TOLMAR_CONSOLE_DEMO);
    ASSERT_TRUE(h.waitForText(2, "Datei ? "));
    h.sendKeys("abc\x1b[D\x1b[D");
    // After abc the cursor is at column 12, and two Lefts bring it to 10. Interrupting from inside
    // the text shows that the message goes behind the last character, not at the cursor.
    ASSERT_TRUE(h.waitFor([&] { return h.cursor() == CursorCell{2, 10}; }));
    h.sendKeys("\x03");
    EXPECT_TRUE(h.waitForText(2, "Datei ? abc*Unterbrochen*"));
    EXPECT_TRUE(h.waitForText(3, "Taste?"));
    // Any key ends the wait, Ctrl-C too; keys typed during the pause before
    // the wait are dropped, so it is pressed until the wait takes it.
    std::optional<int> status;
    // An empty status means the demo is still running after 200 ms; 25 tries limit the wait to
    // about 5 seconds.
    for (int i = 0; i < 25 && !status; ++i) {
        h.sendKeys("\x03");
        status = h.waitExit(200ms);
    }
    EXPECT_EQ(exitCode(status), exitInterrupted);
    EXPECT_TRUE(h.modesRestored());
}

TEST(ConsoleE2eTest, TerminationSignalRestoresTheTerminal) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        PtyHarness h;
        h.start(TOLMAR_CONSOLE_DEMO);
        ASSERT_TRUE(h.waitForText(2, "Datei ? "));
        EXPECT_FALSE(h.modesRestored());  // raw while asking
        ::kill(h.pid(), signal);
        const auto status = h.waitExit();
        ASSERT_TRUE(status.has_value());
        // The demo must die by the signal itself; restoring the terminal and then exiting with a
        // code would fail here.
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << signal;
        EXPECT_TRUE(h.modesRestored()) << signal;
        EXPECT_TRUE(h.cursorVisible()) << signal;
    }
}

// Runs the demo with no terminal at all (a new session, pipes for both
// streams), as in a CI pipeline.
struct PipeRun {
    // Stays -1, which no normal exit can give, when the setup fails or a signal ends the demo.
    int exitCode = -1;
    std::string output;
};

// Each side closes the pipe ends it does not use: the demo sees the end of its input only once no
// write end is open, and the read loop here ends only once the demo's side of the output is
// closed.
PipeRun runWithoutTerminal(const std::string& input) {
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();  // no controlling terminal, so no /dev/tty
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::close(in[1]);
        ::close(out[0]);
        ::execl(TOLMAR_CONSOLE_DEMO, TOLMAR_CONSOLE_DEMO, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (::write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) return {};
    ::close(in[1]);
    PipeRun run;
    char buffer[4096];
    // The output is drained before waitpid, because a child blocked on a full pipe would never
    // exit.
    ssize_t n = 0;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(ConsoleE2eTest, WithoutAnyTerminalNothingIsDrawnAndTheAnswerGoesToStandardOutput) {
    const PipeRun named = runWithoutTerminal("name\r\n");
    EXPECT_EQ(named.exitCode, 0);
    EXPECT_EQ(named.output, "Demo\r\nDatei ? name\r\nAntwort: [name]\r\n");
    // Input that ends before any line gives error 62 and status 255, with the report on a row of
    // its own below the prompt.
    const PipeRun empty = runWithoutTerminal("");
    EXPECT_EQ(empty.exitCode, 255);
    EXPECT_EQ(empty.output, "Demo\r\nDatei ? \r\nFehler 62\r\n");
}

TEST(ConsoleE2eTest, RedirectedStreamsLeaveTheTerminalAlone) {
    // Standard input from a file, standard output to a file: nothing goes to
    // the terminal, and its modes are not touched.
    char dir[] = "/tmp/tolmar-e2e-XXXXXX";
    // mkdtemp writes the final name over the X's, so dir has to be a writable array.
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string in = std::string(dir) + "/in";
    const std::string out = std::string(dir) + "/out";
    {
        const int fd = ::open(in.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_EQ(::write(fd, "ab\r\n", 4), 4);
        ::close(fd);
    }
    PtyHarness h;
    // Only the two streams are redirected and the session keeps its terminal, unlike in
    // runWithoutTerminal, so the empty h.output() below shows that the demo left it unused.
    h.start("/bin/sh", {"-c", std::string(TOLMAR_CONSOLE_DEMO) + " <" + in + " >" + out});
    EXPECT_EQ(exitCode(h.waitExit()), 0);
    EXPECT_TRUE(h.modesRestored());
    EXPECT_EQ(h.output(), "");
    // The expected text is 33 bytes; the larger buffer lets surplus output show up in the
    // comparison.
    std::string written(256, '\0');
    const int fd = ::open(out.c_str(), O_RDONLY);
    written.resize(static_cast<std::size_t>(::read(fd, written.data(), written.size())));
    ::close(fd);
    EXPECT_EQ(written, "Demo\r\nDatei ? ab\r\nAntwort: [ab]\r\n");
    ::unlink(in.c_str());
    ::unlink(out.c_str());
    ::rmdir(dir);
}

}  // namespace
}  // namespace tolmar::e2e
