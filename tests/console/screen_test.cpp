/*
 * Drives the console through a rig and compares the screen it keeps in its own model with what the
 * fake terminal shows, for clearing, wrapping, scrolling, control bytes and restoring. Rows and
 * columns count from 1; with the key bar on, text scrolls in rows 1 to 24 and row 25 stays put.
 * Tests that expect text in fixed rows clear the screen first, since a prompt or an earlier line
 * moves the cursor down.
 */
#include <gtest/gtest.h>

#include "support/console_terminal_rig.h"

namespace tolmar::console {
namespace {

using testing::ConsoleRig;
using testing::padded;

// Ctrl-T at the prompt switches the key bar on.
void showKeyBar(ConsoleRig& rig) {
    // Enter has to be fed along with Ctrl-T, because the prompt returns only at Enter, here with
    // an empty answer.
    rig.keyboard.feed(testing::typed("\x14\r"));
    rig.console.promptAnswer("Datei ");
}

// Ten cells of 8 columns each, which fill the 80 columns exactly.
const std::string keyBar =
    "1       2       3       4       5       6       7       8       9       10      ";

TEST(ScreenTest, ClearBlanksEveryRowOrDrawsTheKeyBar) {
    for (const bool keyBarShown : {false, true}) {
        ConsoleRig rig;
        // Leaves something on the screen, so that blank rows afterwards prove the clearing.
        rig.console.showLine("old text");
        if (keyBarShown) showKeyBar(rig);
        rig.console.clearScreen();
        for (int row = 1; row < 25; ++row) EXPECT_EQ(rig.modelRow(row), padded("")) << row;
        EXPECT_EQ(rig.modelRow(25), keyBarShown ? keyBar : padded(""));
        EXPECT_EQ(rig.console.state().cursorRow, 1);
        EXPECT_EQ(rig.console.state().cursorColumn, 1);
        EXPECT_FALSE(rig.terminal.cursorVisible);
        rig.expectTerminalMatchesModel();
    }
}

TEST(ScreenTest, LineEndOnLastTextRowScrollsOnlyTheTextWindow) {
    ConsoleRig rig;
    showKeyBar(rig);
    rig.console.clearScreen();
    // The first 23 lines take the cursor from row 1 to row 24 without scrolling.
    for (int row = 1; row <= 24; ++row) rig.console.showLine("row " + std::to_string(row));
    // Line 24's line end scrolled once: row 1 gone, row 24 blank, key bar kept.
    EXPECT_EQ(rig.modelRow(1), padded("row 2"));
    EXPECT_EQ(rig.modelRow(23), padded("row 24"));
    EXPECT_EQ(rig.modelRow(24), padded(""));
    EXPECT_EQ(rig.modelRow(25), keyBar);
    EXPECT_EQ(rig.console.state().cursorRow, 24);
    EXPECT_EQ(rig.terminal.scrolls, 1);
    rig.expectTerminalMatchesModel();
}

// The rows listed include the one below the text, which must still be blank, except for the empty
// line, whose own row is the only one checked.
struct ShowLineCase {
    std::size_t length;
    std::vector<std::string> rows;  // rows 1.. after the text
    int nextRow;
};

// A text that fills its last row exactly must not leave an empty row behind it: 80 bytes end with
// the cursor in row 2, not 3, while 81 bytes need a second row and end in row 3.
TEST(ScreenTest, ShowLineWrapsAndEndsTheLine) {
    const std::vector<ShowLineCase> cases = {
        {0, {padded("")}, 2},
        {5, {padded("xxxxx")}, 2},
        {80, {std::string(80, 'x'), padded("")}, 2},
        {81, {std::string(80, 'x'), padded("x"), padded("")}, 3},
        {160, {std::string(80, 'x'), std::string(80, 'x'), padded("")}, 3},
    };
    for (const ShowLineCase& c : cases) {
        ConsoleRig rig;
        rig.console.clearScreen();
        rig.console.showLine(std::string(c.length, 'x'));
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(rig.modelRow(static_cast<int>(i) + 1), c.rows[i]) << c.length << " bytes, row " << i + 1;
        }
        EXPECT_EQ(rig.console.state().cursorRow, c.nextRow) << c.length;
        EXPECT_EQ(rig.console.state().cursorColumn, 1) << c.length;
        rig.expectTerminalMatchesModel();
    }
}

// The 80 bytes include 7, 9, 10 and 13, which showLine must draw as glyphs instead of obeying.
// They fill the row, so the line end needs no write of its own.
TEST(ScreenTest, EveryByteIsAGlyphAndOneRowGoesOutInOneWrite) {
    ConsoleRig rig;
    rig.console.clearScreen();
    const int writesBefore = rig.terminal.writes;
    std::string all;
    for (int b = 0; b < 80; ++b) all.push_back(static_cast<char>(b));
    rig.console.showLine(all);
    EXPECT_EQ(rig.terminal.writes - writesBefore, 1);
    EXPECT_EQ(rig.modelRow(1), all);
    EXPECT_EQ(rig.terminal.bells, 0);
    EXPECT_EQ(rig.console.state().cursorRow, 2);
}

TEST(ScreenTest, OutputBytesActOnCarriageReturnLineFeedTabAndBell) {
    ConsoleRig rig;
    rig.console.clearScreen();
    // In row 2 the Tab moves from column 2 to column 9 for the y; after the bell, CR returns to
    // column 1 and Z replaces the x.
    rig.console.writeOutput("abc\r\nx\ty\x07\rZ\n");
    EXPECT_EQ(rig.modelRow(1), padded("abc"));
    EXPECT_EQ(rig.modelRow(2), padded("Z       y"));
    EXPECT_EQ(rig.console.state().cursorRow, 3);
    EXPECT_EQ(rig.console.state().cursorColumn, 2);  // LF keeps the column
    EXPECT_EQ(rig.terminal.bells, 1);
    rig.expectTerminalMatchesModel();
}

TEST(ScreenTest, RestoreRemovesTheKeyBarAndShowsTheStartForm) {
    ConsoleRig rig;
    rig.console.clearScreen();
    showKeyBar(rig);
    rig.console.showLine("FERTIG!");
    rig.console.restoreConsole();
    EXPECT_EQ(rig.modelRow(25), padded(""));
    EXPECT_TRUE(rig.terminal.restored);
    // The prompt took row 1 and "FERTIG!" row 2, so the cursor stays below the last text after
    // restoring.
    EXPECT_EQ(rig.terminal.cursorRow, 3);
    EXPECT_EQ(rig.terminal.cursorColumn, 1);
    EXPECT_EQ(rig.console.state().cursorForm, CursorForm::start);
    rig.expectTerminalMatchesModel();
}

}  // namespace
}  // namespace tolmar::console
