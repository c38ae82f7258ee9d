// A terminal resized while the run waits at the question: terminals reset
// their scroll region with a resize, and the run sets it again from its
// screen, which keeps the size taken at start.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/pty_harness.h"
#include "e2e/whole_run.h"

namespace tolmar::e2e {
namespace {

const std::string correct = "Eingabe korrigieren";

int timesSent(const PtyHarness& run, const std::string& text) {
    int times = 0;
    for (std::size_t at = run.output().find(text); at != std::string::npos; at = run.output().find(text, at + 1)) ++times;
    return times;
}

// Malformed answers a,1 a,2 ... a,count, each once its prompt is shown.
void answerMalformed(PtyHarness& run, int count) {
    const int before = timesSent(run, correct);
    for (int i = 1; i <= count; ++i) {
        run.sendKeys("a," + std::to_string(i) + "\r");
        ASSERT_TRUE(run.waitFor([&] { return timesSent(run, correct) == before + i; }));
        // The next prompt is drawn and waits with its cursor shown.
        ASSERT_TRUE(run.waitFor([&] {
            return run.cursorVisible() && run.rowText(run.cursor().row) == padded("Datei ? ") &&
                   run.cursor().column == 9;
        })) << run.screenText();
    }
}

TEST_F(WholeRun, LargerTerminalKeepsTheScrollRegionOfTheScreen) {
    PtyHarness run;
    run.start(TOLMAR_BINARY, {}, directory_.string());
    ASSERT_TRUE(run.waitForText(19, "Datei ? "));
    run.pump(100ms);
    run.resize(30, 80);
    answerMalformed(run, 6);
    // The last three answers, each with its correction below it, in order;
    // the new prompt on the text window's last row; the screen's last row
    // and the rows beyond it blank.
    const std::vector<std::string> rows = {"Datei ? a,4", "", correct, "Datei ? a,5", "", correct,
                                           "Datei ? a,6", "", correct, "Datei ? ", "", "", "", "", "", ""};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(run.rowText(15 + static_cast<int>(i)), padded(rows[i])) << run.screenText();
    }
    EXPECT_EQ(run.cursor(), (CursorCell{24, 9}));
    run.sendKeys("\x03");
    EXPECT_EQ(exitCode(pressKeyAtKeyPrompt(run, 24)), 0) << run.screenText();
    expectGivenBack(run);
}

TEST_F(WholeRun, SmallerTerminalShowsTheScreensLastRows) {
    PtyHarness run;
    run.start(TOLMAR_BINARY, {}, directory_.string());
    ASSERT_TRUE(run.waitForText(19, "Datei ? "));
    run.pump(100ms);
    run.resize(20, 80);
    // At once, before any key: the screen's rows 6 to 25.
    ASSERT_TRUE(run.waitFor([&] { return run.rowText(14) == padded("Datei ? ") && run.cursor() == CursorCell{14, 9}; }))
        << run.screenText();
    EXPECT_EQ(run.rowText(11), padded(banner[15]));
    answerMalformed(run, 3);
    // The screen's rows 15 to 25 on the terminal's rows 10 to 20.
    const std::vector<std::string> rows = {"Datei ? a,1", "", correct, "Datei ? a,2", "", correct,
                                           "Datei ? a,3", "", correct, "Datei ? ", ""};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(run.rowText(10 + static_cast<int>(i)), padded(rows[i])) << run.screenText();
    }
    EXPECT_EQ(run.cursor(), (CursorCell{19, 9}));
    run.sendKeys("\x03");
    EXPECT_EQ(exitCode(pressKeyAtKeyPrompt(run, 19)), 0) << run.screenText();
    EXPECT_EQ(run.rowText(17), padded("Datei ? *Unterbrochen*"));
    expectGivenBack(run);
}

}  // namespace
}  // namespace tolmar::e2e
