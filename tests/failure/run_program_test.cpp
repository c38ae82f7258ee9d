// The whole run on fake hosts: banner, conversion, and the three endings.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/console.h"
#include "failure/run_program.h"
#include "support/allocation_limit.h"
#include "support/console_terminal_rig.h"
#include "support/fake_file_system.h"
#include "textfile/file_table.h"

namespace tolmar::failure {
namespace {

using testing::AllocationLimit;
using testing::ConsoleRig;
using testing::enterKey;
using testing::FakeFileSystem;
using testing::KeyList;
using testing::padded;
using testing::typed;
using testing::typistPause;

// A row shorter than text gives false, since compare then sees fewer characters than text has, and
// an empty text matches a row of whatever content.
bool startsWith(const std::string& row, const std::string& text) {
    return row.compare(0, text.size(), text) == 0;
}

// The part of a report between the message and the address, 58 characters long. With a 9-character
// address such as 0000:0120, a message longer than 13 characters makes the report wider than the
// 80 columns of a row, so it runs on into the next one.
const std::string reportTail = " in Zeile Keine Zeilennummer in Modul TOLMAR   an Adresse ";

// Members are built in the order of their declaration, and files is constructed from disk, so disk
// has to stand before it. On the way out files is destroyed first, while disk still exists.
struct ProgramRun {
    explicit ProgramRun(KeyList keys) : rig(std::move(keys)) {}

    // Leaves the third argument of runProgram at its default. The test for a console of its own
    // needs it true and calls runProgram directly.
    int start() { return runProgram(rig.console, files); }
    // Rows count from 1 at the top to 25.
    std::string row(int n) const { return rig.modelRow(n); }
    std::string output() const { return disk.content("/work/OUTPUT.SCA"); }

    FakeFileSystem disk{"/work"};
    ConsoleRig rig;
    textfile::FileTable files{disk};
};

TEST(RunProgram, ConvertsTheSourceAndEndsWithTheClosingScreen) {
    // The name is typed in lower case and the file is stored in upper case, so the run also shows
    // that the case of the answer does not matter.
    ProgramRun run(typed("scene.scm") + enterKey);
    run.disk.addFile("/work/SCENE.SCM",
                     "Area( 5 x 8 )\r\n"
                     "  LayerCall( :a 8 )\r\n"
                     "RefPoint( 7 :b 0.5 )\r\n"
                     "RefPoint( 2 :b 0.5 E= 1.0 )\r\n");

    EXPECT_EQ(run.start(), 0);
    // One source line of each kind: Area passes unchanged, LayerCall gets a ;NeueLayNr line above
    // it and its number 8 becomes NewNr, a RefPoint without E= gets E= 0.0 appended, and one that
    // already has E= keeps its value.
    EXPECT_EQ(run.output(),
              "Area( 5 x 8 )\r\n"
              ";NeueLayNr \r\n"
              "  LayerCall( :a NewNr )\r\n"
              "RefPoint( 7 :b 0.5 E= 0.0 )\r\n"
              "RefPoint( 2 :b 0.5 E= 1.0 )\r\n");
    // All 25 rows are compared, so remains of the banner or of the question would show up as a
    // difference.
    for (int n = 1; n <= 25; ++n) {
        EXPECT_EQ(run.row(n), padded(n == 7 ? "                                 FERTIG!" : "")) << n;
    }
    EXPECT_EQ(run.rig.keyboard.pauses, 0) << "no key prompt after a normal end";
    // With the rig the text goes to the terminal's screen, and nothing may reach the output stream
    // as well.
    EXPECT_EQ(run.rig.streams.output, "");
    EXPECT_TRUE(run.rig.terminal.restored);
    EXPECT_EQ(run.files.openCount(), 0);
}

// A console that goes away with the program keeps the closing screen until
// a key; where the streams are not the console, nothing waits.
TEST(RunProgram, AConsoleOfItsOwnWaitsForAKeyAfterTheClosingScreen) {
    ProgramRun run(typed("scene.scm") + enterKey + typistPause + typed("k"));
    run.disk.addFile("/work/SCENE.SCM", "RefPoint( 7 :b 0.5 )\r\n");
    EXPECT_EQ(runProgram(run.rig.console, run.files, true), 0);
    EXPECT_EQ(run.output(), "RefPoint( 7 :b 0.5 E= 0.0 )\r\n");
    EXPECT_EQ(run.row(7), padded("                                 FERTIG!"));
    EXPECT_EQ(run.row(11), padded(""));
    // The literal is split after \x81 because c is a hex digit: in one piece the escape would go
    // on into the c of "cken". Where the next letter is no hex digit, as in "unzul\x84ssig", no
    // split is needed.
    EXPECT_EQ(run.row(12), padded("Beliebige Taste zum Fortfahren dr\x81" "cken"));
    EXPECT_EQ(run.rig.keyboard.pauses, 1);
    EXPECT_TRUE(run.rig.terminal.restored);

    testing::FakeTerminal terminal;
    testing::FakeKeyboard keyboard(typed("scene.scm") + enterKey);
    // The first flag stands for the input being the console, the second for the output. Here the
    // output is redirected, so the passed true must not lead to a key prompt, which nobody would
    // see on the screen.
    testing::FakeStreams streams(true, false);
    console::Console console(&terminal, &keyboard, streams);
    FakeFileSystem disk{"/work"};
    disk.addFile("/work/SCENE.SCM", "A\r\n");
    textfile::FileTable files{disk};
    EXPECT_EQ(runProgram(console, files, true), 0);
    EXPECT_EQ(keyboard.pauses, 0);
    EXPECT_EQ(streams.output.find("Beliebige"), std::string::npos);
}

TEST(RunProgram, MissingSourceIsReportedBelowThePromptAndWaitsForAKey) {
    // The k after the pause answers the key prompt; the name and Enter before it answer the
    // question.
    ProgramRun run(typed("nix.scm") + enterKey + typistPause + typed("k"));

    EXPECT_EQ(run.start(), 255);
    // The line end after the key prompt scrolls the text window by one row.
    EXPECT_EQ(run.row(15), padded("               Ausgabe erfolgt in die Datei  OUTPUT.SCA"));
    EXPECT_EQ(run.row(18), padded("Datei ? nix.scm"));
    EXPECT_EQ(run.row(19), padded(""));
    // 20 characters of message, 58 of tail and 9 of address make 87. Row 20 therefore ends with
    // the first "00" of the address, and row 21 holds the remaining "00:0120".
    const std::string report = "Datei nicht gefunden" + reportTail + "0000:0120";
    EXPECT_EQ(run.row(20), report.substr(0, 80));
    EXPECT_EQ(run.row(21), padded(report.substr(80)));
    EXPECT_EQ(run.row(22), padded(""));
    EXPECT_EQ(run.row(23), padded("Beliebige Taste zum Fortfahren dr\x81" "cken"));
    EXPECT_EQ(run.row(24), padded(""));
    EXPECT_EQ(run.rig.keyboard.pauses, 1);
    // The source is looked for before an output file comes into being, so a mistyped name leaves
    // no empty OUTPUT.SCA behind.
    EXPECT_FALSE(run.disk.exists("/work/OUTPUT.SCA"));
    EXPECT_TRUE(run.rig.terminal.restored);
}

TEST(RunProgram, EmptySourceLeavesAnEmptyOutputEvenWhereItHeldData) {
    // The first read finds no line; OUTPUT.SCA, never written, is cut as
    // the failure's closing writes out its empty buffer.
    const std::string report = "Eingabe \x81" "ber das Ende der Datei hinaus" + reportTail + "0000:0140";
    // The second source has bytes but no line to read: \x1A at its start counts as the end of the
    // file, so the LayerCall after it must not be converted.
    const std::string sources[] = {"", "\x1A" "LayerCall( x 8 )\r\n"};
    // nullopt means that no OUTPUT.SCA exists beforehand, which differs from an existing empty
    // one. Together with the two sources this gives ten runs.
    const std::optional<std::string> olds[] = {std::nullopt, "", "A", "\r\n", "old content\r\n"};
    for (const std::string& source : sources) {
        for (const std::optional<std::string>& old : olds) {
            const std::string what = "source of " + std::to_string(source.size()) + " bytes, " +
                                     (old ? "output of " + std::to_string(old->size()) + " bytes" : "no output");
            // A new run for each pair, since files, screen and typed keys are used up by the one
            // before.
            ProgramRun run(typed("empty.scm") + enterKey + typistPause + typed("k"));
            run.disk.addFile("/work/EMPTY.SCM", source);
            if (old) run.disk.addFile("/work/OUTPUT.SCA", *old);

            EXPECT_EQ(run.start(), 255) << what;
            EXPECT_TRUE(run.disk.exists("/work/OUTPUT.SCA")) << what;
            EXPECT_EQ(run.output(), "") << what;
            EXPECT_EQ(run.row(3), report.substr(0, 80)) << what;
            EXPECT_EQ(run.row(4), padded(report.substr(80))) << what;
            // The table's own count and the disk's count of handles are checked separately: an
            // entry could be gone from the table while its handle stayed open.
            EXPECT_EQ(run.files.openCount(), 0) << what;
            EXPECT_EQ(run.disk.openHandles(), 0) << what;
        }
    }
}

TEST(RunProgram, FailureInTheThirdLineKeepsWhatTheFirstTwoProduced) {
    ProgramRun run(typed("bad.scm") + enterKey + typistPause + typed("k"));
    // The third line breaks off after the 24, and the run ends there, so "four" must not appear in
    // the output. The first two source lines give three output lines, because LayerCall brings its
    // ;NeueLayNr line along.
    run.disk.addFile("/work/BAD.SCM", "one\r\nLayerCall( x 8 )\r\nLayerCall( 24\r\nfour\r\n");

    EXPECT_EQ(run.start(), 255);
    EXPECT_EQ(run.output(), "one\r\n;NeueLayNr \r\nLayerCall( x NewNr )\r\n");
    // Comparing just the start leaves the line and address parts of the report open.
    EXPECT_PRED2(startsWith, run.row(3), "Funktionsaufruf unzul\x84ssig in");
    EXPECT_EQ(run.files.openCount(), 0);
}

TEST(RunProgram, FullMediumKeepsWhatFitted) {
    ProgramRun run(typed("big.scm") + enterKey + typistPause + typed("k"));
    std::string source;
    for (int i = 0; i < 100; ++i) source += "line " + std::to_string(i) + "\r\n";
    run.disk.addFile("/work/BIG.SCM", source);
    // Set after the source has been stored. The expected output takes up the full 700 bytes, so
    // the source does not count against them.
    run.disk.limitSpace(700);

    EXPECT_EQ(run.start(), 255);
    EXPECT_EQ(run.output(), source.substr(0, 700));
    EXPECT_PRED2(startsWith, run.row(3), "Diskette/Festplatte voll in");
    EXPECT_EQ(run.files.openCount(), 0);
}

TEST(RunProgram, SecondFailureWhileClosingGetsItsOwnReportAndOneKeyPrompt) {
    // Error 5 in the third line while the medium has no room for the output
    // still in the buffer.
    ProgramRun run(typed("bad.scm") + enterKey + typistPause + typed("k"));
    run.disk.addFile("/work/BAD.SCM", "one\r\ntwo\r\nLayerCall( 24\r\n");
    // Converting "one" and "two" does not fail yet, as their 10 bytes still fit in the buffer; the
    // lack of room shows when the file is closed.
    run.disk.limitSpace(0);

    EXPECT_EQ(run.start(), 255);
    EXPECT_EQ(run.output(), "");
    // Each report is wider than 80 columns and takes two rows: 3 and 4 for the first, 6 and 7 for
    // the second, with a blank row after each. The key prompt follows once, in row 9.
    EXPECT_PRED2(startsWith, run.row(3), "Funktionsaufruf unzul\x84ssig in");
    EXPECT_EQ(run.row(5), padded(""));
    EXPECT_PRED2(startsWith, run.row(6), "Diskette/Festplatte voll in");
    EXPECT_EQ(run.row(8), padded(""));
    EXPECT_EQ(run.row(9), padded("Beliebige Taste zum Fortfahren dr\x81" "cken"));
    EXPECT_EQ(run.row(10), padded(""));
    EXPECT_EQ(run.rig.keyboard.pauses, 1);
}

TEST(RunProgram, OutputItselfAsSourceIsRefusedAndLeftAlone) {
    ProgramRun run(typed(".\\output.SCA") + enterKey + typistPause + typed("k"));
    run.disk.addFile("/work/OUTPUT.SCA", "keep me\r\n");

    EXPECT_EQ(run.start(), 255);
    EXPECT_EQ(run.output(), "keep me\r\n");
    EXPECT_PRED2(startsWith, run.row(3), "Datei bereits ge\x94" "ffnet in ");
}

TEST(RunProgram, CtrlCAtThePromptEndsWithoutTouchingTheOutput) {
    // \x03 is Ctrl-C, typed in the middle of the answer. The run ends with status 0 and without a
    // report, but still waits for a key.
    ProgramRun run(typed("abc\x03") + typistPause + typed("k"));

    EXPECT_EQ(run.start(), 0);
    EXPECT_EQ(run.row(19), padded("Datei ? abc*Unterbrochen*"));
    EXPECT_EQ(run.row(20), padded("Beliebige Taste zum Fortfahren dr\x81" "cken"));
    EXPECT_FALSE(run.disk.exists("/work/OUTPUT.SCA"));
    EXPECT_TRUE(run.rig.terminal.restored);
}

TEST(RunProgram, RedirectedOutputGetsTheReportAndNoKeyPrompt) {
    testing::FakeTerminal terminal;
    testing::FakeKeyboard keyboard(typed("nix.scm") + enterKey);
    testing::FakeStreams streams(true, false);
    console::Console console(&terminal, &keyboard, streams);
    FakeFileSystem disk("/work");
    textfile::FileTable files(disk);

    EXPECT_EQ(runProgram(console, files), 255);
    const std::string expected = "\r\nDatei nicht gefunden" + reportTail + "0000:0120\r\n";
    // Has to be an ASSERT: with less output than expected, the subtraction in the next line would
    // wrap around and substr would throw.
    ASSERT_GE(streams.output.size(), expected.size());
    // Just the end is compared, as the banner and the question come before it. In the stream the
    // report is one unbroken line, without the wrap at 80 columns that the screen shows.
    EXPECT_EQ(streams.output.substr(streams.output.size() - expected.size()), expected);
    EXPECT_EQ(keyboard.pauses, 0);
}

TEST(RunProgram, RedirectedInputGetsNoKeyPrompt) {
    testing::FakeTerminal terminal;
    // The input is redirected and brings the answer as text, so the console gets no keyboard at
    // all.
    testing::FakeStreams streams(false, true, "nix.scm\r\n");
    console::Console console(&terminal, nullptr, streams);
    FakeFileSystem disk("/work");
    textfile::FileTable files(disk);

    EXPECT_EQ(runProgram(console, files), 255);
    EXPECT_EQ(console.state().rowText(19), padded("Datei ? nix.scm"));
    EXPECT_EQ(console.state().rowText(21).substr(0, 20), "Datei nicht gefunden");
    // Row 24 is where the key prompt would stand: MissingSource finds it in row 23, after the
    // screen has scrolled by one.
    EXPECT_EQ(console.state().rowText(24), padded(""));
}

// Memory that runs out: for a file being opened (7), for the text of a line
// (14), and for the answer at the question, which is asked again.

// The first row from the top that begins with text, or 0.
int rowStarting(const ProgramRun& run, const std::string& text) {
    for (int n = 1; n <= 25; ++n) {
        if (startsWith(run.row(n), text)) return n;
    }
    return 0;
}

const KeyList answerThenKey = typed("scene.scm") + enterKey + typistPause + typed("k");
// Code page 437: \x81 u-umlaut.
const std::string noMemory = "Nicht gen\x81gend Speicher in Zeile";
// Ends before " in Zeile", so that it matches both the error report and the plain message shown at
// the question.
const std::string noStringSpace = "Speicher f\x81r Zeichenfolge nicht ausreichend";

TEST(OutOfMemory, NoRoomForAFileBeingOpenedIs7) {
    // The first or the second file: the source, then OUTPUT.SCA.
    for (const int spared : {0, 1}) {
        ProgramRun run(answerThenKey);
        run.disk.addFile("/work/SCENE.SCM", "Area( 5 x 8 )\r\n");
        int status = 0;
        {
            // Only a file's entry with its block buffer is this large.
            AllocationLimit limit(512, spared, 1);
            // Runs in a block of its own, so that the limit is gone before the checks below, which
            // build strings themselves.
            status = run.start();
            EXPECT_EQ(limit.refused(), 1) << spared;
        }
        EXPECT_EQ(status, 255) << spared;
        EXPECT_NE(rowStarting(run, noMemory), 0) << spared;
        EXPECT_FALSE(run.disk.exists("/work/OUTPUT.SCA")) << spared;
        EXPECT_EQ(run.files.openCount(), 0) << spared;
    }
}

TEST(OutOfMemory, NoRoomForTheTextOfALineIs14AndKeepsTheLinesBefore) {
    ProgramRun run(answerThenKey);
    // The 12000 characters come third, so two converted lines are already waiting to be written
    // when memory runs out, and "End" is not reached.
    run.disk.addFile("/work/SCENE.SCM", "Area( 5 x 8 )\r\nLayerCall( x 8 )\r\n" + std::string(12000, 'x') + "\r\nEnd\r\n");
    int status = 0;
    {
        // The long line grows past this size while it is read; a file's
        // entry with its block buffer stays below it.
        AllocationLimit limit(8192, 0, 1);
        status = run.start();
        EXPECT_EQ(limit.refused(), 1);
    }
    EXPECT_EQ(status, 255);
    EXPECT_NE(rowStarting(run, noStringSpace + " in Zeile"), 0);
    EXPECT_EQ(run.disk.content("/work/OUTPUT.SCA"), "Area( 5 x 8 )\r\n;NeueLayNr \r\nLayerCall( x NewNr )\r\n");
}

TEST(OutOfMemory, NoRoomForTheAnswerAsksAgain) {
    // The source is missing, so that the screen stays as the question left it.
    ProgramRun run(answerThenKey);
    int status = 0;
    {
        // The answer's storage is the first this large.
        AllocationLimit limit(256, 0, 1);
        // The refusal comes before the typed name is used up, so the same keys answer the second
        // question.
        status = run.start();
        EXPECT_EQ(limit.refused(), 1);
    }
    EXPECT_EQ(status, 255);
    const int text = rowStarting(run, noStringSpace);
    // An ASSERT, because with text at 0 the next check would ask for row -1.
    ASSERT_NE(text, 0);
    EXPECT_EQ(run.row(text - 1), padded("Datei ? "));
    EXPECT_EQ(run.row(text), padded(noStringSpace)) << "no report: no error is raised";
    EXPECT_EQ(run.row(text + 1), padded("Eingabe korrigieren"));
    EXPECT_EQ(run.row(text + 2), padded("Datei ? scene.scm"));
    EXPECT_NE(rowStarting(run, "Datei nicht gefunden in Zeile"), 0);
}

}  // namespace
}  // namespace tolmar::failure
