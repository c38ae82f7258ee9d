// The real tolmar binary in an 80 x 25 pseudo-terminal: screens, files and
// exit status of whole runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/pty_harness.h"
#include "e2e/whole_run.h"
#include "program/command_line.h"
#include "host/terminal_cp437.h"

namespace tolmar::e2e {
namespace {

// The source is stored under an upper-case name and asked for as worked.scm, so a passing run also
// shows that the answer's case does not matter. The checks follow the run in order: banner, cursor
// at the prompt, exit status, closing screen, converted file, terminal given back.
TEST_F(WholeRun, BannerConversionAndClosingScreen) {
    // Every line of the worked examples that converts without a failure.
    put("WORKED.SCM",
        "  LayerCall( x 8 )\r\n"
        "LayerCall( x 24 )\r\n"
        "LayerCall( x 8 ) ; RefPoint\r\n"
        "LayerCall( refpoint 24 )\r\n"
        "Area( 5 x 8 ) ; layercall\r\n"
        "f(x) LAYERCALL\r\n"
        "RefPoint( 7 x 0.5 )\r\n"
        "RefPoint( 7 x 0.5)\r\n"
        "RefPoint( 2 x 0.5 e= 12.0 )\r\n"
        "RefPoint( 2 x 0.5 E=12.0 )\r\n"
        "refpoint()\r\n"
        "RefPoint 2 x 0.5 E= 1\r\n"
        "\r\n"
        ")\r\n");
    start();
    ASSERT_TRUE(h.waitForText(19, "Datei ? ")) << h.output();
    for (int row = 1; row <= 18; ++row) {
        // Rows count from 1 and the banner array from 0. The row comes back as code page 437 bytes
        // filled with blanks to 80, so stray text to the right of a banner line fails too.
        EXPECT_EQ(h.rowBytes(row), padded(banner[row - 1])) << "row " << row;
    }
    // 56 counts bytes, not cells: the row's text is 54 characters, and its two non-ASCII glyphs
    // take two bytes each in UTF-8.
    EXPECT_EQ(h.rowText(10).substr(0, 56), bannerRow10Utf8);
    // The prompt is 8 characters long, so typing starts in column 9. This is waited for because
    // the text can arrive before the cursor is in place.
    EXPECT_TRUE(h.waitFor([&] { return h.cursor() == CursorCell{19, 9}; }));

    h.sendKeys("worked.scm\r");
    const auto status = h.waitExit();
    EXPECT_EQ(exitCode(status), 0);
    for (int row = 1; row <= 25; ++row) {
        // The closing screen is blank but for row 7, so any banner or prompt text left behind
        // fails here.
        EXPECT_EQ(h.rowBytes(row), padded(row == 7 ? "                                 FERTIG!" : "")) << "row " << row;
    }
    // The expected lines fit one pattern. For a layer call, the three characters before the first
    // ")" and all from there on give way to " NewNr )": "x 8 )" becomes "x NewNr )", but "x 24 )"
    // keeps its blank and becomes "x  NewNr )". For a RefPoint, one character before the ")" goes
    // and " E= 0.0 )" follows, so "0.5)" loses its 5. A line holding "e= " in either case stays,
    // while "E=12.0" without the blank does not count. The layer step comes first, so a RefPoint
    // behind the ")" is already cut off.
    EXPECT_EQ(get("OUTPUT.SCA"),
              ";NeueLayNr \r\n  LayerCall( x NewNr )\r\n"
              ";NeueLayNr \r\nLayerCall( x  NewNr )\r\n"
              ";NeueLayNr \r\nLayerCall( x NewNr )\r\n"
              ";NeueLayNr \r\nLayerCall( refpoint  NewNr E= 0.0 )\r\n"
              ";NeueLayNr \r\nArea( 5 x NewNr )\r\n"
              ";NeueLayNr \r\n NewNr )\r\n"
              "RefPoint( 7 x 0.5 E= 0.0 )\r\n"
              "RefPoint( 7 x 0. E= 0.0 )\r\n"
              "RefPoint( 2 x 0.5 e= 12.0 )\r\n"
              "RefPoint( 2 x 0.5 E=12.0 E= 0.0 )\r\n"
              "refpoint E= 0.0 )\r\n"
              "RefPoint 2 x 0.5 E= 1\r\n"
              "\r\n"
              ")\r\n");
    EXPECT_TRUE(h.cursorVisible());
    EXPECT_TRUE(h.modesRestored());
}

TEST_F(WholeRun, MissingSourceIsReportedAndKeysTypedAheadDoNotEndTheWait) {
    start();
    // The x comes before the key prompt and must not end its wait.
    answer("nix.scm\rx");
    ASSERT_TRUE(h.waitFor([&] { return h.rowBytes(24) == padded(keyPrompt); })) << screen();
    // The report is 20 + 58 + 9 = 87 characters long, so it wraps: 80 on row 21 and the last 7,
    // "00:0120", on row 22.
    const std::string report = "Datei nicht gefunden" + reportTail + "0000:0120";
    EXPECT_EQ(h.rowBytes(16), padded("               Ausgabe erfolgt in die Datei  OUTPUT.SCA"));
    EXPECT_EQ(h.rowBytes(19), padded("Datei ? nix.scm"));
    EXPECT_EQ(h.rowBytes(20), padded(""));
    EXPECT_EQ(h.rowBytes(21), report.substr(0, 80));
    EXPECT_EQ(h.rowBytes(22), padded(report.substr(80)));
    EXPECT_EQ(h.rowBytes(23), padded(""));
    // A timeout is the wanted result here: the run must still be waiting 600 ms after the prompt
    // appeared, although the x was sent before it.
    EXPECT_FALSE(h.waitExit(600ms).has_value()) << "the key typed ahead ended the wait";
    h.sendKeys("y");
    EXPECT_EQ(exitCode(h.waitExit()), 255);
    // The line end after the key prompt scrolls the text window by one row.
    EXPECT_EQ(h.rowBytes(23), padded(keyPrompt));
    EXPECT_EQ(h.rowBytes(24), padded(""));
    // A source that cannot be found must fail before the output file is created.
    EXPECT_FALSE(exists("OUTPUT.SCA"));
    EXPECT_TRUE(h.modesRestored());
}

TEST_F(WholeRun, EmptySourceEmptiesAnExistingOutput) {
    put("EMPTY.SCM", "");
    // Old outputs of 0, 1, 2 and 11 bytes must all end up empty. Each case has a terminal and a
    // process of its own, as the run ends with its answer.
    for (const std::string old : {"", "A", "\r\n", "old lines\r\n"}) {
        const std::string what = "output of " + std::to_string(old.size()) + " bytes";
        put("OUTPUT.SCA", old);
        PtyHarness run;
        run.start(TOLMAR_BINARY, {}, directory_.string());
        ASSERT_TRUE(run.waitForText(19, "Datei ? "));
        run.sendKeys("empty.scm\r");
        // The literal is split after \xbc because a hex escape takes every hex digit that follows,
        // and the b and e of "ber" are hex digits.
        EXPECT_TRUE(run.waitForText(3, "Eingabe \xc3\xbc" "ber das Ende der Datei hinaus in Zeile")) << what;
        EXPECT_EQ(exitCode(pressKeyAtKeyPrompt(run, 6)), 255) << what;
        EXPECT_TRUE(exists("OUTPUT.SCA")) << what;
        EXPECT_EQ(get("OUTPUT.SCA"), "") << what;
    }
}

// The third line has no ")" and stops the run. The lines before it must be in the file, the first
// unchanged and the second converted, and nothing of the third or of EndA.
TEST_F(WholeRun, FailureInTheThirdLineKeepsTheFirstTwo) {
    put("BAD.SCM", "Area( 5 x 8 )\r\nLayerCall( x 8 )\r\nLayerCall( 24\r\nEndA\r\n");
    start();
    answer("bad.scm\r");
    EXPECT_TRUE(h.waitForText(3, "Funktionsaufruf unzul\xc3\xa4ssig in Zeile"));
    EXPECT_EQ(exitCode(pressKeyAtPrompt(6)), 255);
    EXPECT_EQ(get("OUTPUT.SCA"), "Area( 5 x 8 )\r\n;NeueLayNr \r\nLayerCall( x NewNr )\r\n");
}

TEST_F(WholeRun, OutputItselfIsRefusedByAnySpellingAndThroughALink) {
    const std::string old = "LayerCall( x 8 )\r\n";
    for (const std::string name : {"output.sca", "./Output.SCA", "link.scm"}) {
        put("OUTPUT.SCA", old);
        // The link is made anew in each round, and creating it would throw if the one from the
        // round before were still there. Removing a link that does not exist yet is no error.
        fs::remove(directory_ / "LINK.SCM");
        fs::create_symlink("OUTPUT.SCA", directory_ / "LINK.SCM");
        PtyHarness run;
        run.start(TOLMAR_BINARY, {}, directory_.string());
        ASSERT_TRUE(run.waitForText(19, "Datei ? "));
        run.sendKeys(name + "\r");
        EXPECT_TRUE(run.waitForText(3, "Datei bereits ge\xc3\xb6" "ffnet in Zeile")) << name;
        EXPECT_EQ(exitCode(pressKeyAtKeyPrompt(run, 6)), 255) << name;
        // The old content must survive, so the refusal has to come before the output is emptied
        // for writing.
        EXPECT_EQ(get("OUTPUT.SCA"), old) << name;
    }
}

TEST_F(WholeRun, FullMediumKeepsWhatFitted) {
    // A file-size limit of 1024 bytes stands for a full medium.
    std::string source;
    // These lines hold nothing to convert, so the output is a copy of the source and can be
    // compared byte for byte. The 200 lines make 2890 bytes, well over the limit.
    for (int i = 0; i < 200; ++i) source += "Points( " + std::to_string(i) + " )\r\n";
    put("BIG.SCM", source);
    startShell("ulimit -f 2 && exec");
    answer("big.scm\r");
    EXPECT_TRUE(h.waitForText(3, "Diskette/Festplatte voll in Zeile")) << h.output();
    EXPECT_EQ(exitCode(pressKeyAtPrompt(6)), 255);
    // The limit falls inside a line: 73 whole lines take 1012 bytes, and the 12 left hold "Points(
    // 73 )" without its line end. The part that fitted must be kept as well.
    EXPECT_EQ(get("OUTPUT.SCA"), source.substr(0, 1024));
}

// With a limit of 0 not one byte can be written, yet the bad third line is reported first. The two
// good lines, 10 bytes in all, fail only afterwards, and that failure must not replace the first
// report.
TEST_F(WholeRun, SecondFailureWhileClosingGetsItsOwnReport) {
    put("BAD.SCM", "one\r\ntwo\r\nLayerCall( 24\r\n");
    startShell("ulimit -f 0 && exec");
    answer("bad.scm\r");
    EXPECT_TRUE(h.waitForText(3, "Funktionsaufruf unzul\xc3\xa4ssig in Zeile")) << h.output();
    EXPECT_TRUE(h.waitForText(6, "Diskette/Festplatte voll in Zeile"));
    // Each report takes two rows and a blank one: the first is on rows 3 and 4, the second on 6
    // and 7, which puts the key prompt on row 9.
    EXPECT_EQ(exitCode(pressKeyAtPrompt(9)), 255);
    EXPECT_EQ(h.rowBytes(5), padded(""));
    EXPECT_EQ(h.rowBytes(8), padded(""));
    EXPECT_EQ(h.rowBytes(11), padded("")) << "one key prompt only";
    EXPECT_EQ(get("OUTPUT.SCA"), "");
}

TEST_F(WholeRun, CtrlCAtThePromptEndsTheRun) {
    put("OUTPUT.SCA", "untouched\r\n");
    start();
    answer("scene\x03");
    EXPECT_TRUE(h.waitForText(19, "Datei ? scene*Unterbrochen*"));
    // An interrupted run counts as a normal end with status 0, unlike the failures with 255. Its
    // key prompt comes on row 20, right below the answer.
    EXPECT_EQ(exitCode(pressKeyAtPrompt(20)), 0);
    EXPECT_EQ(get("OUTPUT.SCA"), "untouched\r\n");
    EXPECT_TRUE(h.modesRestored());
}

TEST_F(WholeRun, RedirectedOutputTakesTheReportAndNoKeyPromptWaits) {
    startShell("exec >report.txt");
    // The prompt goes to the file; the screen shows only the typed answer.
    ASSERT_TRUE(h.waitFor([&] { return h.output().find("\x1b[?25h") != std::string::npos; }));
    h.sendKeys("nix.scm\r");
    EXPECT_EQ(exitCode(h.waitExit()), 255) << screen();
    const std::string written = get("report.txt");
    const std::string expected = "\r\nDatei nicht gefunden" + reportTail + "0000:0120\r\n";
    // This must stop the test before the next line: with a shorter text the unsigned subtraction
    // would wrap round and substr would throw.
    ASSERT_GE(written.size(), expected.size()) << written;
    EXPECT_EQ(written.substr(written.size() - expected.size()), expected);
    EXPECT_EQ(written.find("Beliebige"), std::string::npos);
    EXPECT_TRUE(h.modesRestored());
}

TEST_F(WholeRun, RedirectedInputConvertsAndNoKeyPromptWaits) {
    put("NAME.TXT", "nix.scm\r\n");
    startShell("exec <NAME.TXT");
    EXPECT_EQ(exitCode(h.waitExit()), 255);
    // The child can end before all it wrote has been read from the terminal, so the rest is
    // fetched before the screen is checked.
    h.pump(100ms);
    EXPECT_EQ(h.rowBytes(21).substr(0, 29), "Datei nicht gefunden in Zeile") << screen();
    EXPECT_EQ(h.output().find("Beliebige"), std::string::npos);
    // No request whose reply nobody would read: the keys are not read.
    EXPECT_EQ(h.output().find("\x1b[c"), std::string::npos);
}

// Gives count CR LF pairs, and an empty string for 0.
std::string lineEnds(int count) {
    std::string ends;
    for (int i = 0; i < count; ++i) ends += "\r\n";
    return ends;
}

TEST_F(WholeRun, BothStreamsRedirectedLeaveTheTerminalAlone) {
    put("SEEPLATZ.SCM", "LayerCall( x 8 )\r\n");
    struct Case {
        const char* input;
        int status;
        std::string logEnd;
        bool outputMade;
    };
    // The log is a file, so its texts are code page 437 bytes, with \x81 where a UTF-8 terminal
    // gets \xc3\xbc. Only the missing source leaves no output file: with the keyboard as the
    // source, the output is already made when reading fails.
    for (const Case& c : {Case{"SEEPLATZ.SCM", 0,
                               "Datei ? SEEPLATZ.SCM" + lineEnds(8) + std::string(33, ' ') + "FERTIG!" + lineEnds(4), true},
                          Case{"nix", 255, "Datei ? nix\r\n\r\nDatei nicht gefunden" + reportTail + "0000:0120\r\n", false},
                          // No keyboard either: its data has ended.
                          Case{"kybd:", 255, "Eingabe \x81" "ber das Ende der Datei hinaus" + reportTail + "0000:0140\r\n", true}}) {
        // Without this, a file made in an earlier round would answer the check at the end of the
        // loop.
        fs::remove(directory_ / "OUTPUT.SCA");
        PtyHarness run;
        // A pipeline's status is that of its last command, so the shell's exit status is tolmar's.
        // The name comes from echo with a bare LF.
        run.start("/bin/sh", {"-c", std::string("echo ") + c.input + " | " TOLMAR_BINARY " >log.txt"},
                  directory_.string());
        EXPECT_EQ(exitCode(run.waitExit()), c.status) << c.input;
        run.pump(100ms);
        EXPECT_EQ(run.output(), "") << c.input;
        EXPECT_TRUE(run.modesRestored()) << c.input;
        const std::string log = get("log.txt");
        ASSERT_GE(log.size(), c.logEnd.size()) << log;
        EXPECT_EQ(log.substr(log.size() - c.logEnd.size()), c.logEnd) << c.input;
        EXPECT_EQ(exists("OUTPUT.SCA"), c.outputMade) << c.input;
    }
}

TEST_F(WholeRun, AnswerFilesWithUnixLineEndsOrAByteOrderMarkConvert) {
    put("SEE.SCM", "RefPoint( 7 x 0.5 )\r\n");
    // The byte order mark must not become part of the file name, and a bare LF must end the answer
    // as CR LF does.
    for (const std::string answerFile : {"see.scm\n", "\xEF\xBB\xBFsee.scm\r\n", "\xEF\xBB\xBFsee.scm\n"}) {
        SCOPED_TRACE(answerFile);
        put("A.TXT", answerFile);
        PtyHarness run;
        run.start("/bin/sh", {"-c", "exec <A.TXT " TOLMAR_BINARY}, directory_.string());
        EXPECT_EQ(exitCode(run.waitExit()), 0) << run.screenText();
        EXPECT_EQ(get("OUTPUT.SCA"), "RefPoint( 7 x 0.5 E= 0.0 )\r\n");
        // The next round must make the file itself and not pass on this one's.
        std::filesystem::remove(directory_ / "OUTPUT.SCA");
    }
}

TEST_F(WholeRun, KeyboardAsTheSourceGivesOneLineThenError5) {
    start();
    answer("kybd:\r");
    // The source is open once the prompt's row is blank. Keys sent earlier could still be taken as
    // part of the answer.
    ASSERT_TRUE(h.waitFor([&] { return h.rowBytes(19) == padded(""); })) << screen();
    // The keys typed are data and are not shown; Enter ends the line. The
    // end-of-data test after it is refused on the keyboard.
    h.sendKeys("LayerCall( x 8 )\r");
    EXPECT_TRUE(h.waitForText(3, "Funktionsaufruf unzul\xc3\xa4ssig in Zeile")) << screen();
    EXPECT_EQ(h.rowBytes(2), padded(""));
    EXPECT_EQ(exitCode(pressKeyAtPrompt(6)), 255);
    // The one line typed was converted and kept, although the run then failed.
    EXPECT_EQ(get("OUTPUT.SCA"), ";NeueLayNr \r\nLayerCall( x NewNr )\r\n");
}

TEST_F(WholeRun, TerminationSignalAtThePromptPutsTheTerminalBack) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        PtyHarness run;
        run.start(TOLMAR_BINARY, {}, directory_.string());
        ASSERT_TRUE(run.waitForText(19, "Datei ? "));
        run.sendKeys("abc");
        // Seeing the letters on the screen proves that the run is reading keys when the signal
        // comes, not still starting.
        ASSERT_TRUE(run.waitForText(19, "Datei ? abc"));
        ::kill(run.pid(), signal);
        EXPECT_TRUE(endedBy(run.waitExit(), signal)) << signal;
        EXPECT_TRUE(run.modesRestored()) << signal;
        EXPECT_TRUE(run.cursorVisible()) << signal;
        EXPECT_FALSE(exists("OUTPUT.SCA"));
    }
}

TEST_F(WholeRun, TerminationSignalDuringTheConversionKeepsTheLinesWritten) {
    // A pipe as the source keeps the conversion waiting for more lines.
    ASSERT_EQ(::mkfifo((directory_ / "SLOW.SCM").c_str(), 0600), 0);
    // Opened for reading and writing, the pipe does not block for want of a partner. The test also
    // stays a writer, so the run meets no end of data and waits for more.
    const int pipe = ::open((directory_ / "SLOW.SCM").c_str(), O_RDWR);
    ASSERT_GE(pipe, 0);
    start();
    answer("slow.scm\r");
    const std::string lines = "LayerCall( x 8 )\r\nRefPoint( 7 x 0.5 )\r\n";
    ASSERT_EQ(::write(pipe, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    // The screen is cleared once the source is open.
    ASSERT_TRUE(h.waitFor([&] { return h.rowBytes(19) == padded(""); })) << screen();
    // The signal may come only after the run has read both lines, otherwise the file check below
    // would depend on timing.
    ASSERT_TRUE(waitUntilPipeTaken(h, pipe)) << "the run did not take the lines";
    ::kill(h.pid(), SIGTERM);
    EXPECT_TRUE(endedBy(h.waitExit(), SIGTERM));
    ::close(pipe);
    EXPECT_EQ(get("OUTPUT.SCA"), ";NeueLayNr \r\nLayerCall( x NewNr )\r\nRefPoint( 7 x 0.5 E= 0.0 )\r\n");
    EXPECT_TRUE(h.modesRestored());
}

TEST_F(WholeRun, TerminationSignalAtTheKeyPromptPutsTheTerminalBack) {
    start();
    answer("nix.scm\r");
    ASSERT_TRUE(h.waitFor([&] { return h.rowBytes(24) == padded(keyPrompt); }));
    // The key prompt is followed by a pause in which keys are dropped. The signal is meant for the
    // wait after it.
    ASSERT_TRUE(waitPastTheKeyPromptPause(h));
    ::kill(h.pid(), SIGHUP);
    EXPECT_TRUE(endedBy(h.waitExit(), SIGHUP));
    EXPECT_TRUE(h.modesRestored());
}

TEST_F(WholeRun, EveryByteOfAnAnswerIsShownAsItsGlyph) {
    // All bytes 1 to 255 typed as the characters of their glyphs: none may
    // act on the terminal as a control, so each stands in its own cell.
    std::string typedText;
    std::string bytes;
    for (int byte = 1; byte <= 255; ++byte) {
        // Builds the typed UTF-8 text and the expected code page 437 bytes side by side, one glyph
        // for each byte.
        host::appendGlyph(typedText, static_cast<std::uint8_t>(byte), host::TerminalCharset::utf8);
        bytes.push_back(static_cast<char>(byte));
    }
    start();
    answer(typedText);
    // The prompt's 8 cells and 255 glyphs make 263 = 3 x 80 + 23, so the cursor comes to rest on
    // the fourth row, 22, in column 24. A glyph lost or taking two cells would move it.
    ASSERT_TRUE(h.waitFor([&] { return h.cursor() == CursorCell{22, 24}; })) << screen();
    // The bytes are cut as the rows wrap: 72 behind the prompt, then 80, 80 and the last 23.
    EXPECT_EQ(h.rowBytes(19).substr(8), bytes.substr(0, 72));
    EXPECT_EQ(h.rowBytes(20), bytes.substr(72, 80));
    EXPECT_EQ(h.rowBytes(21), bytes.substr(152, 80));
    EXPECT_EQ(h.rowBytes(22).substr(0, 23), bytes.substr(232));
    EXPECT_EQ(h.bells(), 0);
    h.sendKeys("\x03");
    EXPECT_EQ(exitCode(pressKeyAtPrompt(23)), 0);
}

// The terminal turns each LF into CR LF; nothing else may reach it.
std::string asOnTheTerminal(std::string_view text) {
    // For example "a\nb" becomes "a\r\nb". A CR already in the text is kept, so "\r\n" would give
    // "\r\r\n".
    std::string shown;
    for (const char c : text) {
        if (c == '\n') shown += '\r';
        shown += c;
    }
    return shown;
}

TEST_F(WholeRun, HelpAndVersionPrintTheirTextAndLeaveTerminalAndFolderAlone) {
    const struct {
        const char* argument;
        std::string text;
    } cases[] = {
        {"--help", std::string(program::helpText())},
        {"--version", program::versionText()},
    };
    for (const auto& c : cases) {
        PtyHarness run;
        // The option stands between a source name and an unknown option, and must win over both.
        run.start(TOLMAR_BINARY, {"scene.scm", c.argument, "-x"}, directory_.string());
        EXPECT_EQ(exitCode(run.waitExit()), 0) << c.argument;
        // Output still under way when the child ended is read first, since the comparison is for
        // the whole text.
        run.pump(100ms);
        // No escape sequence, no mode change: the text alone.
        EXPECT_EQ(run.output(), asOnTheTerminal(c.text)) << c.argument;
        EXPECT_TRUE(run.modesRestored()) << c.argument;
        EXPECT_TRUE(fs::is_empty(directory_)) << c.argument;
    }
}

TEST_F(WholeRun, HelpThatCannotBeWrittenIsAFailure) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    for (const char* argument : {"--help", "--version"}) {
        PtyHarness run;
        // Every write to /dev/full fails for lack of space, so the text is lost and the run must
        // not report success. Only standard output is redirected.
        run.start("/bin/sh", {"-c", std::string("exec >/dev/full ") + TOLMAR_BINARY + " " + argument},
                  directory_.string());
        EXPECT_EQ(exitCode(run.waitExit()), 255) << argument;
        EXPECT_TRUE(fs::is_empty(directory_)) << argument;
    }
}

// Arguments are no longer ignored: an unknown option is a usage error, with
// no dialogue and no file touched.
TEST_F(WholeRun, AnUnknownOptionIsAUsageErrorWithoutTheDialogue) {
    // Source and old output both exist, so a run that passed over the option and converted anyway
    // would show in the file.
    put("SCENE.SCM", "LayerCall( x 8 )\r\n");
    put("OUTPUT.SCA", "old\r\n");
    h.start(TOLMAR_BINARY, {"-h", "--", "SCENE.SCM"}, directory_.string());
    // A usage error has its own status, 2, apart from the 255 of a failed run.
    EXPECT_EQ(exitCode(h.waitExit()), 2);
    h.pump(100ms);
    // Comparing the whole output also shows that no banner, prompt or escape sequence was sent.
    EXPECT_EQ(h.output(), "tolmar: unknown option -h\r\nUsage: tolmar [-o OUTPUT] SOURCE (tolmar --help tells more)\r\n");
    EXPECT_EQ(get("OUTPUT.SCA"), "old\r\n");
    EXPECT_TRUE(h.modesRestored());
}

}  // namespace
}  // namespace tolmar::e2e
