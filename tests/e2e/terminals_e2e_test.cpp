// The real tolmar binary in the terminals and pipes people run it in: st's
// keys, a Latin-1 terminal, a dumb one, a slow link, reports nobody asked
// for, and the Unix line end from a pipe.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/pty_harness.h"
#include "e2e/whole_run.h"
#include "host/posix/keyboard_posix.h"

namespace tolmar::e2e {
namespace {

const std::string oneLayerCall = "LayerCall( x 8 )\r\n";
const std::string oneLayerCallConverted = ";NeueLayNr \r\nLayerCall( x NewNr )\r\n";

// The run is still asking: it has neither ended nor rung.
void expectStillAsking(PtyHarness& run) {
    EXPECT_FALSE(run.waitExit(200ms).has_value());
    EXPECT_EQ(run.bells(), 0);
}

// st sends its own forms whatever TERM it is given: xterm-256color where a
// host lacks st's terminfo.
TEST_F(WholeRun, StsKeysUnderAnyTerm) {
    for (const char* term : {"TERM=st-256color", "TERM=xterm-256color"}) {
        PtyHarness run;
        run.start(TOLMAR_BINARY, {}, directory_.string(), {term});
        ASSERT_TRUE(run.waitForText(19, "Datei ? ")) << term;
        const auto shows = [&](const std::string& row) {
            return run.waitFor([&] { return run.rowBytes(19) == padded(row); });
        };
        run.sendKeys("abcd\x1b[H\x1b[P");  // Home, Delete
        EXPECT_TRUE(shows("Datei ? bcd")) << term << "\n" << run.screenText();
        run.sendKeys("\x1b[4hX");  // Insert, then X before the b
        EXPECT_TRUE(shows("Datei ? Xbcd")) << term << "\n" << run.screenText();
        run.sendKeys("\x1b[J");  // Ctrl-End cuts the answer after the X
        EXPECT_TRUE(shows("Datei ? X")) << term << "\n" << run.screenText();
        EXPECT_EQ(run.bells(), 0) << term;
        // Ctrl-Delete rings; what is typed right after it is typed, no part
        // of a mouse report.
        run.sendKeys("\x1b[M");
        ASSERT_TRUE(run.waitFor([&] { return run.keysTaken(); })) << term;
        run.sendKeys("yz!");
        EXPECT_TRUE(shows("Datei ? Xyz!")) << term << "\n" << run.screenText();
        EXPECT_EQ(run.bells(), 1) << term;
        EXPECT_FALSE(run.waitExit(200ms).has_value()) << term;
        run.sendKeys("\x03");
        EXPECT_TRUE(run.waitForText(19, "Datei ? Xyz!*Unterbrochen*")) << term;
        EXPECT_EQ(exitCode(pressKeyAtKeyPrompt(run, 20)), 0) << term;
    }
}

TEST_F(WholeRun, PauseOfTheLinuxConsoleStillInterrupts) {
    h.start(TOLMAR_BINARY, {}, directory_.string(), {"TERM=linux"});
    answer("ab\x1b[P");
    EXPECT_TRUE(h.waitForText(19, "Datei ? ab*Unterbrochen*")) << screen();
    EXPECT_EQ(exitCode(pressKeyAtPrompt(20)), 0);
}

// A de_DE locale in the charset, made in a folder of the test's own; empty
// where localedef cannot make it.
std::string makeLocale(const fs::path& folder, const std::string& charset) {
    const fs::path locales = folder / "locales";
    fs::create_directories(locales);
    const std::string name = "de_DE." + charset;
    const std::string command = "localedef -i de_DE -f " + charset + " " + (locales / name).string() + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    return locales.string();
}

bool hasC1(const std::string& bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) <= 0x9F) return true;
    }
    return false;
}

TEST_F(WholeRun, Latin1TerminalGetsSingleBytesAndSendsThem) {
    const fs::path localeFolder = directory_ / "locale";
    const std::string locpath = makeLocale(localeFolder, "ISO-8859-1");
    ASSERT_FALSE(locpath.empty()) << "localedef could not make de_DE.ISO-8859-1 (package locales)";
    // The program's directory holds no more than the source: the locale
    // lives beside it.
    h.start(TOLMAR_BINARY, {}, directory_.string(), {"LANG=de_DE.ISO-8859-1", "LOCPATH=" + locpath});
    ASSERT_TRUE(h.waitFor([&] { return h.output().find("Datei ? ") != std::string::npos; })) << h.output();
    h.pump(100ms);
    const std::string drawn = h.output();
    EXPECT_NE(drawn.find("Programm zum \xe4ndern"), std::string::npos);
    EXPECT_NE(drawn.find("werden mu\xdf"), std::string::npos);
    EXPECT_NE(drawn.find("f\xfcr den FS2000"), std::string::npos);
    EXPECT_FALSE(hasC1(drawn)) << "a byte 0x80-0x9F went to a Latin-1 terminal";

    h.sendKeys("\xe4");  // a typed ä, shown as it was typed
    EXPECT_TRUE(h.waitFor([&] { return h.output().find("\x1b[19;9H\xe4", drawn.size()) != std::string::npos; }))
        << h.output().substr(drawn.size());
    EXPECT_EQ(h.bells(), 0);
    h.sendKeys("\x03");
    EXPECT_TRUE(h.waitFor([&] { return h.output().find("dr\xfc" "cken") != std::string::npos; })) << h.output();
    EXPECT_FALSE(hasC1(h.output()));
    // The screen here is read as UTF-8, so the key prompt is not waited for
    // on it: a key is pressed until the wait takes one.
    std::optional<int> status;
    for (int i = 0; i < 25 && !status; ++i) {
        h.sendKeys("k");
        status = h.waitExit(200ms);
    }
    EXPECT_EQ(exitCode(status), 0);
}

TEST_F(WholeRun, CharsetFromTheLocaleNameWhereTheLocaleIsNotInstalled) {
    // No such locale under LOCPATH: the name's charset still counts.
    fs::create_directories(directory_ / "none");
    h.start(TOLMAR_BINARY, {}, directory_.string(),
            {"LC_ALL=de_DE.ISO-8859-15", "LOCPATH=" + (directory_ / "none").string()});
    ASSERT_TRUE(h.waitFor([&] { return h.output().find("Datei ? ") != std::string::npos; })) << h.output();
    h.pump(100ms);
    EXPECT_NE(h.output().find("mu\xdf"), std::string::npos);
    EXPECT_FALSE(hasC1(h.output()));
}

TEST_F(WholeRun, OtherCharsetsGetAsciiStandIns) {
    h.start(TOLMAR_BINARY, {}, directory_.string(), {"LC_ALL=C"});
    ASSERT_TRUE(h.waitForText(19, "Datei ? ")) << screen();
    EXPECT_EQ(h.rowText(10).substr(0, 54), "       richtige Zahl fur den FS2000 ersetzt werden mus");
    for (char c : h.output()) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST_F(WholeRun, DumbTerminalGetsPlainLines) {
    put("EDAM.SCM", oneLayerCall);
    h.start(TOLMAR_BINARY, {}, directory_.string(), {"TERM=dumb"});
    ASSERT_TRUE(h.waitFor([&] { return h.output().find("Datei ? ") != std::string::npos; })) << h.output();
    // Emacs' shell sends the line with LF when Return is pressed.
    h.sendKeys("edam.scm\n");
    EXPECT_EQ(exitCode(h.waitExit()), 0) << h.output();
    EXPECT_EQ(get("OUTPUT.SCA"), oneLayerCallConverted);
    // Each line end as it was written: the terminal makes no LF a CR LF.
    const std::string& out = h.output();
    EXPECT_EQ(out.find("\r\r\n"), std::string::npos) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << "an escape sequence went to a dumb terminal";
    EXPECT_EQ(out.rfind("\r\n\r\n           Programm zum \xc3\xa4ndern", 0), 0u) << out;
    EXPECT_NE(out.find("               Ausgabe erfolgt in die Datei  OUTPUT.SCA\r\n\r\n\r\nDatei ? edam.scm\r\n"),
              std::string::npos) << out;
    EXPECT_NE(out.find("FERTIG!\r\n"), std::string::npos) << out;
    EXPECT_TRUE(h.modesRestored());
}

// Every way a run ends, and what comes between, on a dumb terminal: plain
// bytes only, from the start to the end, and its modes given back.
TEST_F(WholeRun, DumbTerminalGetsNoEscapeOnAnyEnding) {
    put("EDAM.SCM", oneLayerCall);
    struct Case {
        const char* what;
        std::function<void(PtyHarness&)> act;
        std::function<bool(std::optional<int>)> ended;
    };
    const auto exitsWith = [](int code) { return [code](std::optional<int> s) { return exitCode(s) == code; }; };
    const auto signalled = [](int signal) { return [signal](std::optional<int> s) { return endedBy(s, signal); }; };
    const auto pressKeyWhenPrompted = [](PtyHarness& run) {
        ASSERT_TRUE(run.waitFor([&] { return run.output().find("Beliebige") != std::string::npos; })) << run.output();
        for (int i = 0; i < 25 && !run.waitExit(200ms); ++i) run.sendKeys("k");
    };
    const std::vector<Case> cases = {
        {"normal end", [](PtyHarness& run) { run.sendKeys("edam.scm\r"); }, exitsWith(0)},
        {"failure", [&](PtyHarness& run) { run.sendKeys("nix.scm\r"); pressKeyWhenPrompted(run); }, exitsWith(255)},
        {"Ctrl-C", [&](PtyHarness& run) { run.sendKeys("ab\x03"); pressKeyWhenPrompted(run); }, exitsWith(0)},
        {"SIGTERM", [](PtyHarness& run) { ::kill(run.pid(), SIGTERM); }, signalled(SIGTERM)},
        {"SIGHUP", [](PtyHarness& run) { ::kill(run.pid(), SIGHUP); }, signalled(SIGHUP)},
        // The second may come while the first is acted on: the handler's own way out.
        {"SIGTERM twice",
         [](PtyHarness& run) {
             ::kill(run.pid(), SIGTERM);
             ::kill(run.pid(), SIGTERM);
         },
         signalled(SIGTERM)},
        {"SIGSEGV", [](PtyHarness& run) { ::kill(run.pid(), SIGSEGV); }, signalled(SIGSEGV)},
        {"SIGTSTP and SIGCONT",
         [](PtyHarness& run) {
             const std::size_t before = run.output().size();
             ::kill(run.pid(), SIGTSTP);
             run.pump(100ms);
             ::kill(run.pid(), SIGCONT);
             // The line ended for the stop is sent again on a line of its own.
             EXPECT_TRUE(run.waitFor([&] { return run.output().find("\r\nDatei ? ", before) != std::string::npos; }))
                 << run.output().substr(before);
             run.sendKeys("edam.scm\r");
         },
         exitsWith(0)},
        {"SIGWINCH",
         [](PtyHarness& run) {
             run.resize(30, 80);
             run.pump(100ms);
             run.resize(20, 80);
             run.pump(100ms);
             run.sendKeys("edam.scm\r");
         },
         exitsWith(0)},
    };
    for (const Case& c : cases) {
        fs::remove(directory_ / "OUTPUT.SCA");
        PtyHarness run;
        run.start("/bin/sh", {"-c", std::string("ulimit -c 0 && exec ") + TOLMAR_BINARY}, directory_.string(),
                  {"TERM=dumb"});
        ASSERT_TRUE(run.waitFor([&] { return run.output().find("Datei ? ") != std::string::npos; })) << c.what;
        run.sendKeys("ab");
        ASSERT_TRUE(run.waitFor([&] { return run.output().find("Datei ? ab") != std::string::npos; })) << c.what;
        run.sendKeys("\b\b");
        run.pump(100ms);
        c.act(run);
        const std::optional<int> status = run.waitExit();
        EXPECT_TRUE(c.ended(status)) << c.what << " " << (status ? *status : -1);
        run.pump(100ms);
        EXPECT_EQ(run.output().find('\x1b'), std::string::npos) << c.what << ": " << run.output();
        EXPECT_EQ(run.output().find('\x18'), std::string::npos) << c.what;
        EXPECT_EQ(run.output().find("\r\r\n"), std::string::npos) << c.what << ": " << run.output();
        // Its last line ended, whatever ended the run.
        EXPECT_EQ(run.output().back(), '\n') << c.what;
        EXPECT_TRUE(run.modesRestored()) << c.what;
    }
}

TEST_F(WholeRun, EmacsShowsTheTypedAnswerItselfSoItIsNotSentAgain) {
    put("EDAM.SCM", oneLayerCall);
    h.start(TOLMAR_BINARY, {}, directory_.string(), {"TERM=dumb", "INSIDE_EMACS=29.1,comint"});
    ASSERT_TRUE(h.waitFor([&] { return h.output().find("Datei ? ") != std::string::npos; })) << h.output();
    // Emacs keeps each line typed, ends it, and sends it at Return with LF;
    // what tolmar sends next starts on Emacs' new line.
    h.sendKeys("a,b\nedam.scm\n");
    EXPECT_EQ(exitCode(h.waitExit()), 0) << h.output();
    EXPECT_EQ(get("OUTPUT.SCA"), oneLayerCallConverted);
    const std::string& out = h.output();
    EXPECT_NE(out.find("OUTPUT.SCA\r\n\r\n\r\nDatei ? \r\nEingabe korrigieren\r\nDatei ?                                  FERTIG!\r\n"),
              std::string::npos) << out;
    EXPECT_EQ(out.find("a,b"), std::string::npos) << out;
    EXPECT_EQ(out.find("edam"), std::string::npos) << out;
    EXPECT_TRUE(h.modesRestored());
}

TEST_F(WholeRun, SlowLinkLeavesNoReplyForTheShell) {
    put("NAME.SCM", oneLayerCall);
    // Behind a link that delays each way by 150 ms, the terminal's replies
    // come a round trip after the request; right after the run a reader in
    // raw mode takes whatever comes within a second.
    const std::string reader = "; echo $? >STATUS; stty raw -echo min 0 time 10; cat >GOT";
    struct Case {
        const char* what;
        std::string command;
        std::string typedAhead;
        const char* status;
    };
    for (const Case& c : {Case{"both streams redirected", "echo nix | " TOLMAR_BINARY " >/dev/null", "", "255\n"},
                          Case{"the name typed ahead", TOLMAR_BINARY, "name.scm\r", "0\n"}}) {
        for (const char* file : {"GOT", "STATUS", "OUTPUT.SCA"}) fs::remove(directory_ / file);
        PtyHarness run;
        run.answerRequests();
        run.start(TOLMAR_DELAY_LINK, {"150", "/bin/sh", "-c", c.command + reader}, directory_.string());
        // Typed once the link takes the keys as they are.
        ASSERT_TRUE(run.waitFor([&] { return (run.currentModes().c_lflag & ICANON) == 0; })) << c.what;
        run.sendKeys(c.typedAhead);
        EXPECT_EQ(exitCode(run.waitExit(10s)), 0) << c.what << "\n" << run.screenText();
        EXPECT_EQ(get("STATUS"), c.status) << c.what;
        EXPECT_TRUE(exists("GOT")) << c.what;
        EXPECT_EQ(get("GOT"), "") << c.what;
    }
    EXPECT_EQ(get("OUTPUT.SCA"), oneLayerCallConverted);
}

TEST_F(WholeRun, SlowLinkEscapeAndTheRestOfItsSequence) {
    // The rest comes after the run has read the first bytes on their own,
    // late, well within the run's wait for it.
    const auto late = std::chrono::milliseconds(host::sequenceWaitMs / 3);
    start();
    answer("abc\x1b");
    ASSERT_TRUE(h.waitFor([&] { return h.keysTaken(); }));
    std::this_thread::sleep_for(late);
    h.sendKeys("[D");  // the rest of Left
    h.sendKeys("X");
    EXPECT_TRUE(h.waitFor([&] { return h.rowBytes(19) == padded("Datei ? abX"); })) << screen();
    // An umlaut whose two bytes come apart.
    h.sendKeys("\xc3");
    ASSERT_TRUE(h.waitFor([&] { return h.keysTaken(); }));
    std::this_thread::sleep_for(late);
    h.sendKeys("\xa4");
    EXPECT_TRUE(h.waitFor([&] { return h.rowBytes(19) == padded("Datei ? abX\x84"); })) << screen();
    expectStillAsking(h);
}

TEST_F(WholeRun, ReportsNobodyTypedAreDropped) {
    start();
    answer("ab");
    h.sendKeys("\x1b[M #!");            // X10 mouse report
    h.sendKeys("\x1b[<0;12;5M\x1b[<0;12;5m");  // SGR mouse press and release
    h.sendKeys("\x1b[200~cd\x1b[201~");  // pasted between the markers
    h.sendKeys("\x1bP1$r2 q\x1b\\\x1b[?62;22c");  // late replies to the cursor form request
    EXPECT_TRUE(h.waitFor([&] { return h.rowBytes(19) == padded("Datei ? abcd"); })) << screen();
    expectStillAsking(h);
}

TEST_F(WholeRun, LfFromAPipeEndsTheAnswer) {
    put("EDAM.SCM", oneLayerCall);
    for (const char* input : {"edam.scm\\n", "a,b\\nedam.scm\\n", "a,b\\r\\nedam.scm\\r\\n", "edam.scm\\r\\n"}) {
        fs::remove(directory_ / "OUTPUT.SCA");
        PtyHarness run;
        run.start("/bin/sh", {"-c", std::string("printf '") + input + "' | " TOLMAR_BINARY}, directory_.string());
        EXPECT_EQ(exitCode(run.waitExit()), 0) << input << "\n" << run.screenText();
        EXPECT_EQ(get("OUTPUT.SCA"), oneLayerCallConverted) << input;
    }
}

TEST_F(WholeRun, TwoLfFromAPipeAreTwoAnswers) {
    // The second answer, empty, is no file name.
    startShell("printf 'a,b\\n\\n' |");
    EXPECT_EQ(exitCode(h.waitExit()), 255);
    h.pump(100ms);
    EXPECT_NE(h.screenText().find("Dateiname oder -nummer falsch"), std::string::npos) << screen();
}

}  // namespace
}  // namespace tolmar::e2e
