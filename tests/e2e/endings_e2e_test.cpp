// Every way a run can end that a user can cause from a shell, in an 80 x 25
// pseudo-terminal: signals, a stop and fg, closed standard streams, keys
// typed before the start. After each the terminal must be as the run found
// it and OUTPUT.SCA must hold whole lines only.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "e2e/pty_harness.h"
#include "e2e/whole_run.h"

namespace tolmar::e2e {
namespace {

// No core files from the signals that would write one.
const std::string noCore = "ulimit -c 0 && exec ";

TEST_F(WholeRun, EverySignalThatEndsTheRunPutsTheTerminalBack) {
    // Requests to end, and the crash signals.
    for (const int signal : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPROF, SIGVTALRM, SIGXCPU, SIGPOLL, SIGPWR,
                             SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP}) {
        PtyHarness run;
        run.start("/bin/sh", {"-c", noCore + TOLMAR_BINARY}, directory_.string());
        ASSERT_TRUE(run.waitForText(19, "Datei ? "));
        run.sendKeys("abc\x14");  // and the key bar
        ASSERT_TRUE(run.waitFor([&] { return run.rowBytes(19) == padded("Datei ? abc") && run.rowBytes(25) == keyBar; }));
        ::kill(run.pid(), signal);
        EXPECT_TRUE(endedBy(run.waitExit(), signal)) << signal;
        // The answer's row is ended: the shell's word for the signal is not
        // glued to it.
        EXPECT_EQ(run.rowBytes(19), padded("Datei ? abc")) << signal;
        EXPECT_EQ(run.cursor(), (CursorCell{20, 1})) << signal;
        EXPECT_EQ(run.rowBytes(25), padded("")) << signal << ": the key bar is left for the shell";
        expectGivenBack(run, std::to_string(signal));
    }
}

TEST_F(WholeRun, QuitSignalDuringTheConversionKeepsWholeLines) {
    ASSERT_EQ(::mkfifo((directory_ / "SLOW.SCM").c_str(), 0600), 0);
    const int pipe = ::open((directory_ / "SLOW.SCM").c_str(), O_RDWR);
    ASSERT_GE(pipe, 0);
    startShell(noCore);
    answer("slow.scm\r");
    // Several blocks of output, the last one cut inside a line.
    std::string lines;
    std::string expected;
    for (int i = 0; i < 60; ++i) {
        lines += "RefPoint( 7 x " + std::to_string(i) + ".5 )\r\n";
        expected += "RefPoint( 7 x " + std::to_string(i) + ".5 E= 0.0 )\r\n";
    }
    ASSERT_EQ(::write(pipe, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    ASSERT_TRUE(waitUntilPipeTaken(h, pipe)) << "the run did not take the lines";
    ::kill(h.pid(), SIGQUIT);
    EXPECT_TRUE(endedBy(h.waitExit(), SIGQUIT));
    ::close(pipe);
    EXPECT_EQ(get("OUTPUT.SCA"), expected);
    expectGivenBack(h);
}

TEST_F(WholeRun, TerminationWhileAnOpenWaitsForTheOtherEnd) {
    struct Case {
        const char* what;
        const char* fifo;  // a pipe nobody opens from the other end
        int signal;
    };
    for (const Case& c : {Case{"source, through a link", "WAIT.FIF", SIGTERM},
                          Case{"source, through a link", "WAIT.FIF", SIGHUP},
                          Case{"output", "OUTPUT.SCA", SIGTERM}}) {
        fs::remove(directory_ / "OUTPUT.SCA");
        fs::remove(directory_ / "WAIT.FIF");
        fs::remove(directory_ / "LINK.SCM");
        put("PLAIN.SCM", "LayerCall( x 8 )\r\n");
        ASSERT_EQ(::mkfifo((directory_ / c.fifo).c_str(), 0600), 0);
        fs::create_symlink("WAIT.FIF", directory_ / "LINK.SCM");
        const bool source = std::string(c.fifo) != "OUTPUT.SCA";
        PtyHarness run;
        run.start(TOLMAR_BINARY, {}, directory_.string());
        ASSERT_TRUE(run.waitForText(19, "Datei ? "));
        run.sendKeys(source ? "link.scm\r" : "plain.scm\r");
        // The answer was taken (the screen is cleared once the source is
        // open), and the run waits.
        ASSERT_TRUE(run.waitFor([&] {
            return (run.rowText(19).find(".scm") != std::string::npos || run.rowBytes(19) == padded("")) &&
                   processState(run.pid()) == 'S';
        }));
        run.pump(300ms);
        ::kill(run.pid(), c.signal);
        EXPECT_TRUE(endedBy(run.waitExit(), c.signal)) << c.what << " " << c.signal;
        expectGivenBack(run, c.what);
        if (source) {
            EXPECT_FALSE(exists("OUTPUT.SCA")) << c.what;
        }
    }
}

TEST_F(WholeRun, StopAndFgGiveTheTerminalBackAndTakeItAgain) {
    put("ABC.SCM", "LayerCall( x 8 )\r\n");
    // A shell with job control, as at an interactive prompt: the run is its
    // job, stopped twice (the second stop finds the first one's handling in
    // place again); the shell writes and reads a line while the job is
    // stopped, and fg continues it. The inner shell tells the job's process id.
    const std::string script = std::string("set -m; sh -c 'echo $$ >PID; exec ") + TOLMAR_BINARY +
                               "'; echo STOPPED; read line; fg; echo STOPPED; read line; fg";
    h.start("/bin/sh", {"-c", script}, directory_.string());
    answer("ab\x14");  // with the key bar shown
    ASSERT_TRUE(h.waitFor([&] { return h.rowBytes(19) == padded("Datei ? ab") && h.rowBytes(25) == keyBar; }))
        << screen();
    pid_t job = 0;
    ASSERT_TRUE(h.waitFor([&] {
        std::ifstream(directory_ / "PID") >> job;
        return job > 0;
    }));
    for (const std::string round : {"first", "second"}) {
        const std::size_t before = h.output().size();
        ::kill(job, SIGTSTP);
        ASSERT_TRUE(h.waitFor([&] {
            return processState(job) == 'T' && h.output().find("STOPPED", before) != std::string::npos;
        })) << round << "\n" << screen();
        // What the shell wrote on the stop begins a row of its own, and the
        // key bar is gone.
        EXPECT_EQ(h.rowText(20).rfind("STOPPED", 0), 0u) << round << "\n" << screen();
        EXPECT_EQ(h.rowBytes(25), padded("")) << round << ": the key bar is left for the shell";
        expectGivenBack(h, round + " stop");

        h.sendKeys("go\r");  // the shell's read, then fg
        ASSERT_TRUE(h.waitFor([&] {
            return !h.modesRestored() && h.rowBytes(19) == padded("Datei ? ab") && h.rowBytes(25) == keyBar &&
                   h.cursorVisible();
        })) << round << "\n" << screen();
        EXPECT_EQ(h.cursor(), (CursorCell{19, 11})) << round;
        EXPECT_EQ(screen().find("STOPPED"), std::string::npos) << round << ": the screen is drawn anew";
    }
    h.sendKeys("c.scm\r");  // the answer goes on where it stood, Enter as CR
    EXPECT_EQ(exitCode(h.waitExit()), 0) << screen();
    EXPECT_EQ(h.rowBytes(7), padded("                                 FERTIG!"));
    EXPECT_EQ(get("OUTPUT.SCA"), ";NeueLayNr \r\nLayerCall( x NewNr )\r\n");
    expectGivenBack(h);
}

TEST_F(WholeRun, ClosedStandardOutputIsAFailingOne) {
    put("GOOD.SCM", "LayerCall( x 8 )\r\n");
    startShell("exec >&-");
    // Nothing of the banner reaches the screen; the typed answer does.
    ASSERT_TRUE(h.waitFor([&] { return h.output().find("\x1b[?25h") != std::string::npos; })) << screen();
    h.sendKeys("good.scm\r");
    EXPECT_EQ(exitCode(h.waitExit()), 0) << screen();
    EXPECT_EQ(get("OUTPUT.SCA"), ";NeueLayNr \r\nLayerCall( x NewNr )\r\n");
    EXPECT_EQ(screen().find("FERTIG!"), std::string::npos) << screen();
    EXPECT_EQ(screen().find("Programm"), std::string::npos) << screen();
    expectGivenBack(h);
}

TEST_F(WholeRun, ClosedStandardInputHasEnded) {
    startShell("exec <&-");
    EXPECT_EQ(exitCode(h.waitExit()), 255) << screen();
    EXPECT_TRUE(h.waitForText(20, "Eingabe \xc3\xbc" "ber das Ende der Datei hinaus in Zeile")) << screen();
    EXPECT_EQ(h.output().find("Beliebige"), std::string::npos);
    EXPECT_FALSE(exists("OUTPUT.SCA"));
    // The cursor, shown while the question waited, is hidden for the report.
    const std::string& sent = h.output();
    const std::size_t report = sent.find("Eingabe \xc3\xbc" "ber");
    ASSERT_NE(report, std::string::npos);
    const std::size_t shown = sent.rfind("\x1b[?25h", report);
    const std::size_t hidden = sent.rfind("\x1b[?25l", report);
    ASSERT_NE(shown, std::string::npos);
    EXPECT_TRUE(hidden != std::string::npos && hidden > shown);
    expectGivenBack(h);
}

TEST_F(WholeRun, KeysTypedBeforeTheStartAreReadAtTheQuestion) {
    put("GOOD.SCM", "LayerCall( x 8 )\r\n");
    // The shell reads the first line; the second waits in line mode, its
    // Enter made LF, when the run takes the terminal.
    h.start("/bin/sh", {"-c", std::string("read line; exec ") + TOLMAR_BINARY}, directory_.string());
    h.sendKeys("go\rgood.scm\r");
    EXPECT_EQ(exitCode(h.waitExit()), 0) << screen();
    EXPECT_EQ(h.rowBytes(7), padded("                                 FERTIG!"));
    EXPECT_EQ(get("OUTPUT.SCA"), ";NeueLayNr \r\nLayerCall( x NewNr )\r\n");
    expectGivenBack(h);
}

TEST_F(WholeRun, KeysTypedAtOnceAreKeysCtrlCToo) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' own start takes longer than the millisecond";
#endif
    // Written a millisecond after the exec, while the run sets itself up:
    // the terminal is in raw mode by then, so Ctrl-C is a key, and the keys
    // before it are not thrown away with it.
    for (int i = 0; i < 50; ++i) {
        PtyHarness run;
        run.answerRequests();
        run.runAhead();
        run.start(TOLMAR_BINARY, {}, directory_.string());
        std::this_thread::sleep_for(1ms);
        run.sendKeys("ab\x03");
        ASSERT_TRUE(run.waitForText(19, "Datei ? ab*Unterbrochen*")) << i << "\n" << run.screenText();
        ASSERT_EQ(exitCode(pressKeyAtKeyPrompt(run, 20)), 0) << i;
        EXPECT_TRUE(run.modesRestored()) << i;
    }
}

TEST_F(WholeRun, TerminationAtTheKeyPromptEndsItsRow) {
    start();
    answer("nix.scm\r");
    ASSERT_TRUE(h.waitFor([&] { return h.rowBytes(24) == padded(keyPrompt); }));
    ASSERT_TRUE(waitPastTheKeyPromptPause(h));
    ::kill(h.pid(), SIGTERM);
    EXPECT_TRUE(endedBy(h.waitExit(), SIGTERM));
    // The shell's next output begins on a row of its own.
    EXPECT_EQ(h.rowBytes(23), padded(keyPrompt));
    EXPECT_EQ(h.cursor(), (CursorCell{24, 1}));
    expectGivenBack(h);
}

// The last cursor form the run set (DECSCUSR), as sent.
std::string lastCursorForm(const std::string& output) {
    const std::size_t at = output.rfind(" q");
    const std::size_t start = output.rfind("\x1b[", at);
    return at == std::string::npos || start == std::string::npos ? "" : output.substr(start, at + 2 - start);
}

TEST_F(WholeRun, CursorFormAtTheEndIsTheOneTheTerminalHadAtStart) {
    // A terminal that tells its form (a steady underline, set before the
    // run), its reply taken with the keys at the question, gets it back; one
    // that tells nothing gets its default form, after a short wait at the
    // end for the reply still due.
    for (const bool answers : {true, false}) {
        PtyHarness run;
        run.feed("\x1b[4 q");
        if (answers) run.answerRequests();
        run.start(TOLMAR_BINARY, {}, directory_.string());
        ASSERT_TRUE(run.waitForText(19, "Datei ? ")) << answers;
        run.sendKeys("\x03");
        EXPECT_EQ(exitCode(pressKeyAtKeyPrompt(run, 20)), 0) << answers;
        EXPECT_EQ(lastCursorForm(run.output()), answers ? "\x1b[4 q" : "\x1b[0 q") << answers;
        EXPECT_EQ(run.cursorShape(), answers ? CursorShape::underline : CursorShape::block) << answers;
        expectGivenBack(run, answers ? "answers" : "silent");
    }
}

TEST_F(WholeRun, HangUpAtTheKeyPromptEndsByIt) {
    start();
    answer("nix.scm\r");
    ASSERT_TRUE(h.waitFor([&] { return h.rowBytes(24) == padded(keyPrompt); }));
    ASSERT_TRUE(waitPastTheKeyPromptPause(h));
    h.hangUp();
    EXPECT_TRUE(endedBy(h.waitExit(), SIGHUP));
}

TEST_F(WholeRun, HangUpSignalIgnoredAtStartStaysIgnored) {
    ASSERT_EQ(::mkfifo((directory_ / "SLOW.SCM").c_str(), 0600), 0);
    // Not inherited: the run must see the end of its data once this closes.
    const int pipe = ::open((directory_ / "SLOW.SCM").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    startShell("trap '' HUP; exec");
    answer("slow.scm\r");
    const std::string first = "RefPoint( 7 x 1.5 )\r\n";
    ASSERT_EQ(::write(pipe, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    ASSERT_TRUE(h.waitFor([&] {
        int left = -1;
        return ::ioctl(pipe, FIONREAD, &left) == 0 && left == 0 && processState(h.pid()) == 'S';
    }));
    ::kill(h.pid(), SIGHUP);
    EXPECT_FALSE(h.waitExit(300ms)) << "ended by an ignored SIGHUP";
    const std::string second = "LayerCall( x 8 )\r\n";
    ASSERT_EQ(::write(pipe, second.data(), second.size()), static_cast<ssize_t>(second.size()));
    ::close(pipe);
    EXPECT_EQ(exitCode(h.waitExit()), 0) << screen();
    EXPECT_EQ(get("OUTPUT.SCA"), "RefPoint( 7 x 1.5 E= 0.0 )\r\n;NeueLayNr \r\nLayerCall( x NewNr )\r\n");
    expectGivenBack(h);
}

// tolmar with its address space limited to the given KiB, standard input
// and output redirected; the waitpid status, the output in `out`.
int runWithMemory(const fs::path& directory, long kib, std::string& out) {
    const fs::path log = directory / "LOG.TXT";
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int to = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || to < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(to, 1);
        ::dup2(to, 2);
        const rlimit limit{static_cast<rlim_t>(kib) * 1024, static_cast<rlim_t>(kib) * 1024};
        ::setrlimit(RLIMIT_AS, &limit);
        ::execl(TOLMAR_BINARY, TOLMAR_BINARY, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::ifstream in(log, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), {});
    return status;
}

// Whether tolmar, its address space limited to the given KiB, ends before
// any call of its own (its first one asks whether its standard streams are
// open): in the kernel's exec or in the C library's own start, which in a
// static program has no loader to say that it cannot start and ends by a
// signal. Told by a trace of the run (strace, prlimit).
bool endsBeforeItsOwnCalls(const fs::path& directory, long kib) {
    const fs::path trace = directory / "START.TRACE";
    const std::string limit = "--as=" + std::to_string(kib * 1024) + ":" + std::to_string(kib * 1024);
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execlp("strace", "strace", "-f", "-qq", "-o", trace.c_str(), "-e", "trace=execve,fcntl,ioctl,rt_sigaction",
                 "prlimit", limit.c_str(), TOLMAR_BINARY, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::ifstream in(trace);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const std::size_t exec = text.find(std::string("execve(\"") + TOLMAR_BINARY + "\"");
    if (exec == std::string::npos) return false;
    const std::string after = text.substr(exec);
    return after.find("+++ killed by SIG") != std::string::npos && after.find(" fcntl(") == std::string::npos &&
           after.find(" ioctl(") == std::string::npos && after.find(" rt_sigaction(") == std::string::npos;
}

TEST_F(WholeRun, MemoryTooShortForTheStartGivesSeven) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitized build needs far more address space than it limits";
#endif
    // From where the run gets to its question down to where the system's
    // loader cannot even start it: every ending on the way is report 62 (a
    // run that got to the question), report 7, or the loader's own; never
    // an abort. A static program's loader is the kernel's exec and the C
    // library's start: a signal before any call of tolmar's own.
    const std::string noMemory = "\r\nNicht gen\x81gend Speicher" + reportTail + "0000:0100\r\n";
    long tightest = 0;  // the largest limit that gave 7
    long loosest = 0;   // the smallest
    long loaderFailed = 0;
    for (long kib = 8192; kib > 0 && loaderFailed == 0; kib -= 16) {
        std::string out;
        const int status = runWithMemory(directory_, kib, out);
        if (WIFSIGNALED(status)) {
            ASSERT_TRUE(out.empty() && endsBeforeItsOwnCalls(directory_, kib))
                << kib << " KiB: signal " << WTERMSIG(status) << " " << out;
            loaderFailed = kib;
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status)) << kib << " KiB: status " << status << " " << out;
        if (WEXITSTATUS(status) == 127) {
            loaderFailed = kib;
        } else if (out == noMemory) {
            EXPECT_EQ(WEXITSTATUS(status), 255) << kib;
            if (tightest == 0) tightest = kib;
            loosest = kib;
        } else {
            ASSERT_EQ(WEXITSTATUS(status), 255) << kib << " KiB: " << out;
            ASSERT_NE(out.find("Eingabe \x81" "ber das Ende der Datei hinaus"), std::string::npos) << kib << " KiB: " << out;
        }
    }
    ASSERT_GT(tightest, 0) << "no limit between a run and the loader's failure; the loader failed at " << loaderFailed;
    // Within those limits on a terminal: the report as glyphs in the
    // locale's character set, the terminal as it was.
    const std::string limit = "ulimit -v " + std::to_string((tightest + loosest) / 2) + "; exec ";
    struct Case {
        std::string locale;
        std::string report;  // as the terminal gets it
    };
    for (const Case& c : {Case{"LC_ALL=C.UTF-8", "Nicht gen\xc3\xbcgend Speicher in Zeile"},
                          Case{"LC_ALL=de_DE.ISO-8859-1", "Nicht gen\xfcgend Speicher in Zeile"},
                          Case{"LC_ALL=C", "Nicht genugend Speicher in Zeile"}}) {
        PtyHarness run;
        run.start("/bin/sh", {"-c", limit + TOLMAR_BINARY}, directory_.string(), {c.locale});
        EXPECT_EQ(exitCode(run.waitExit()), 255) << c.locale << " " << run.output();
        EXPECT_NE(run.output().find(c.report), std::string::npos) << c.locale << " " << run.output();
        if (c.locale != "LC_ALL=C.UTF-8") {
            const std::string& out = run.output();
            EXPECT_TRUE(std::none_of(out.begin(), out.end(), [](char byte) {
                return static_cast<unsigned char>(byte) >= 0x80 && static_cast<unsigned char>(byte) <= 0x9F;
            })) << c.locale << ": a byte 0x80-0x9F";
        }
        expectGivenBack(run, c.locale);
    }
}

}  // namespace
}  // namespace tolmar::e2e
