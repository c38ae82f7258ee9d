#include <gtest/gtest.h>

#include "common/run_error.h"
#include "support/console_terminal_rig.h"

namespace tolmar::console {
namespace {

using host::CursorShape;
using host::KeyCode;
using testing::ConsoleRig;
using testing::enterKey;
using testing::KeyList;
using testing::keys;
using testing::padded;
using testing::typed;
using testing::typistPause;

// The typist stops, so the cursor is shown at a wait, then presses Enter.
const KeyList finish = typistPause + enterKey;

struct EditCase {
    const char* name;
    KeyList keys;
    std::string answer;
    std::string row1;      // row 1 as shown after Enter
    int cursorColumn;      // cursor cell on row 1 at the wait before Enter
    CursorShape shape;     // cursor form at that wait
    int bells;
};

TEST(LineEditorTest, KeysGiveAnswerRowAndCursorCell) {
    const CursorShape under = CursorShape::underline;
    const CursorShape block = CursorShape::block;
    const std::vector<EditCase> cases = {
        {"overwrite at start", typed("abc") + keys({KeyCode::left, KeyCode::left}) + typed("X") + finish,
         "aXc", "Datei ? aXc", 11, under, 0},
        {"insert", typed("abc") + keys({KeyCode::left, KeyCode::left, KeyCode::insert}) + typed("X") + finish,
         "aXbc", "Datei ? aXbc", 11, block, 0},
        {"a move ends insert", typed("abc") + keys({KeyCode::insert, KeyCode::left}) + typed("X") + finish,
         "abX", "Datei ? abX", 12, under, 0},
        {"Ctrl-R switches over", typed("abc\x12") + keys({KeyCode::home}) + typed("\x12X") + finish,
         "Xabc", "Datei ? Xabc", 10, block, 0},
        {"Ctrl-Enter ends insert", typed("abc") + keys({KeyCode::left, KeyCode::left, KeyCode::insert}) + typed("\nX") + finish,
         "aXc", "Datei ? aXc", 11, under, 0},
        {"Backspace at 0 deletes the first byte", typed("abc") + keys({KeyCode::home, KeyCode::backspace}) + finish,
         "bc", "Datei ? bc", 9, under, 0},
        {"Backspace in an empty answer", keys({KeyCode::backspace}) + finish, "", "Datei ?", 9, under, 0},
        {"Backspace and Ctrl-H", typed("abcd\x08") + keys({KeyCode::backspace}) + finish, "ab", "Datei ? ab", 11, under, 0},
        {"Del", typed("abc") + keys({KeyCode::home, KeyCode::del, KeyCode::end, KeyCode::del}) + finish,
         "bc", "Datei ? bc", 11, under, 0},
        {"Right at the end adds a blank", typed("ab") + keys({KeyCode::right}) + finish, "ab", "Datei ? ab", 12, under, 0},
        {"Right at the end in an open quote", typed("\"ab") + keys({KeyCode::right}) + finish,
         "ab ", "Datei ? \"ab", 13, under, 0},
        {"Ctrl-\\ and Ctrl-] move", typed("abc\x1d\x1d\x1cX") + finish, "abX", "Datei ? abX", 12, under, 0},
        {"Tab at 3", typed("abc\tx") + finish, "abc     x", "Datei ? abc     x", 18, under, 0},
        {"Tab at 8", typed("abcdefgh\tx") + finish, "abcdefgh        x", "Datei ? abcdefgh        x", 26, under, 0},
        {"Home and End", typed("abc\x0bX\x0eY") + finish, "XbcY", "Datei ? XbcY", 13, under, 0},
        {"Ctrl-End cuts", typed("abcd") + keys({KeyCode::left, KeyCode::left, KeyCode::ctrlEnd}) + finish,
         "ab", "Datei ? ab", 11, under, 0},
        {"Ctrl-E cuts", typed("abcd\x1d\x05") + finish, "abc", "Datei ? abc", 12, under, 0},
        {"Esc clears", typed("abc") + keys({KeyCode::escape}) + typed("x") + finish, "x", "Datei ? x", 10, under, 0},
        {"Ctrl-U clears", typed("abc\x15y") + finish, "y", "Datei ? y", 10, under, 0},
        {"Ctrl-Left to the word before", typed("ab cd") + keys({KeyCode::ctrlLeft}) + typed("X") + finish,
         "ab Xd", "Datei ? ab Xd", 13, under, 0},
        {"Ctrl-B twice", typed("ab cd\x02\x02X") + finish, "Xb cd", "Datei ? Xb cd", 10, under, 0},
        {"Ctrl-Right over a non-ASCII letter", typed("ab\x84" "cd") + keys({KeyCode::home, KeyCode::ctrlRight}) + typed("X") + finish,
         "ab\x84Xd", "Datei ? ab\x84Xd", 13, under, 0},
        {"Ctrl-F at the last word goes to the end", typed("ab cd\x0b\x06\x06") + finish, "ab cd", "Datei ? ab cd", 14, under, 0},
        {"bell keys change nothing",
         typed("a") + keys({KeyCode::ctrlHome, KeyCode::up, KeyCode::down, KeyCode::pageUp, KeyCode::other}) + typed("\x0c\x07\x1e\x1f") + finish,
         "a", "Datei ? a", 10, under, 9},
        {"F-keys are silent", typed("a") + keys({KeyCode::function, KeyCode::function}) + finish, "a", "Datei ? a", 10, under, 0},
        {"glyphs of control bytes enter as plain bytes", typed("\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a") + finish,
         "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a", "Datei ? \x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a", 20, under, 0},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleRig rig(c.keys);
        rig.console.clearScreen();
        EXPECT_EQ(rig.console.promptAnswer("Datei "), c.answer);
        EXPECT_EQ(rig.modelRow(1), padded(c.row1));
        ASSERT_FALSE(rig.terminal.shapesShown.empty());
        EXPECT_EQ(rig.terminal.cursorRow, 1);
        EXPECT_EQ(rig.terminal.cursorColumn, c.cursorColumn);
        EXPECT_EQ(rig.terminal.shapesShown.back(), c.shape);
        EXPECT_EQ(rig.terminal.bells, c.bells);
        EXPECT_FALSE(rig.terminal.cursorVisible);
        EXPECT_EQ(rig.console.state().cursorRow, 2);
        EXPECT_EQ(rig.console.state().cursorColumn, 1);
        rig.expectTerminalMatchesModel();
    }
}

TEST(LineEditorTest, TheAnswerHoldsAtMost255BytesAndATooLongGroupIsRefusedWhole) {
    {
        ConsoleRig rig(typed(std::string(255, 'a')) + typistPause + typed("z") + finish);
        rig.console.clearScreen();
        EXPECT_EQ(rig.console.promptAnswer("Datei "), std::string(255, 'a'));
        EXPECT_EQ(rig.terminal.bells, 1);
    }
    {
        // 250 bytes, then a group of 10 of which 5 would still fit.
        ConsoleRig rig(typed(std::string(250, 'a')) + typistPause + typed("bbbbbbbbbb") + typistPause + finish);
        rig.console.clearScreen();
        EXPECT_EQ(rig.console.promptAnswer("Datei "), std::string(250, 'a'));
        EXPECT_EQ(rig.terminal.bells, 1);
    }
    {
        // In insert mode a full answer refuses even a single byte.
        ConsoleRig rig(typed(std::string(255, 'a')) + keys({KeyCode::home, KeyCode::insert}) + typed("z") + finish);
        rig.console.clearScreen();
        EXPECT_EQ(rig.console.promptAnswer("Datei "), std::string(255, 'a'));
        EXPECT_EQ(rig.terminal.bells, 1);
    }
}

TEST(LineEditorTest, TypedAheadCharactersEnterInGroupsOfSixteenWithOneRedisplayEach) {
    ConsoleRig rig(typed(std::string(40, 'k')) + finish);
    rig.console.clearScreen();
    const int writesBefore = rig.terminal.writes;
    rig.console.promptAnswer("Datei ");
    // The prompt, then the groups of 16, 16 and 8; Enter rewrites nothing
    // after the position at the end.
    EXPECT_EQ(rig.terminal.writes - writesBefore, 1 + 3);
    EXPECT_EQ(rig.modelRow(1), padded("Datei ? " + std::string(40, 'k')));
}

TEST(LineEditorTest, AnswerEndingInTheLastColumnPutsTheCursorOnTheNextRow) {
    ConsoleRig rig(typed(std::string(72, 'x')) + finish);
    rig.console.clearScreen();
    EXPECT_EQ(rig.console.promptAnswer("Datei "), std::string(72, 'x'));
    EXPECT_EQ(rig.terminal.cursorRow, 2);
    EXPECT_EQ(rig.terminal.cursorColumn, 1);
    rig.console.showLine("NEXT");
    EXPECT_EQ(rig.modelRow(1), "Datei ? " + std::string(72, 'x'));
    EXPECT_EQ(rig.modelRow(2), padded(""));
    EXPECT_EQ(rig.modelRow(3), padded("NEXT"));
    rig.expectTerminalMatchesModel();
}

TEST(LineEditorTest, EnterInTheFirstRowOfATwoRowAnswerEndsTheLineBelowThatRow) {
    ConsoleRig rig(typed(std::string(72, 'x') + "yyyyyyyy") + keys({KeyCode::home}) + finish);
    rig.console.clearScreen();
    EXPECT_EQ(rig.console.promptAnswer("Datei "), std::string(72, 'x') + "yyyyyyyy");
    EXPECT_EQ(rig.terminal.cursorRow, 1);
    EXPECT_EQ(rig.terminal.cursorColumn, 9);
    rig.console.showLine("NEXT");
    EXPECT_EQ(rig.modelRow(2), padded("NEXTyyyy"));
    EXPECT_EQ(rig.console.state().cursorRow, 3);
    rig.expectTerminalMatchesModel();
}

TEST(LineEditorTest, AnAnswerRunningPastTheTextWindowScrollsIt) {
    ConsoleRig rig(typed(std::string(100, 'x')) + keys({KeyCode::home, KeyCode::insert}) + typed("ab") + finish);
    rig.console.clearScreen();
    for (int i = 0; i < 23; ++i) rig.console.showLine("line");
    EXPECT_EQ(rig.console.promptAnswer("Datei "), "ab" + std::string(100, 'x'));
    EXPECT_EQ(rig.modelRow(23), "Datei ? ab" + std::string(70, 'x'));
    EXPECT_EQ(rig.modelRow(24), padded(std::string(30, 'x')));
    EXPECT_EQ(rig.terminal.cursorRow, 23);
    EXPECT_EQ(rig.terminal.cursorColumn, 11);
    rig.expectTerminalMatchesModel();
}

TEST(LineEditorTest, PromptEndingInTheLastColumnStartsTheAnswerOnTheNextRow) {
    ConsoleRig rig(typed("ab") + finish);
    rig.console.clearScreen();
    EXPECT_EQ(rig.console.promptAnswer(std::string(78, 'p')), "ab");
    EXPECT_EQ(rig.modelRow(2), padded("ab"));
    EXPECT_EQ(rig.console.state().cursorRow, 3);
    rig.expectTerminalMatchesModel();
}

TEST(LineEditorTest, MalformedAnswerAsksAgainWithAFreshLine) {
    ConsoleRig rig(typed("a,b") + keys({KeyCode::insert}) + finish + typed("x") + finish);
    rig.console.clearScreen();
    EXPECT_EQ(rig.console.promptAnswer("Datei "), "x");
    EXPECT_EQ(rig.modelRow(1), padded("Datei ? a,b"));
    EXPECT_EQ(rig.modelRow(2), padded(""));
    EXPECT_EQ(rig.modelRow(3), padded("Eingabe korrigieren"));
    EXPECT_EQ(rig.modelRow(4), padded("Datei ? x"));
    EXPECT_EQ(rig.terminal.shapesShown.back(), CursorShape::underline);
    rig.expectTerminalMatchesModel();
}

TEST(LineEditorTest, CtrlTSwitchesTheKeyBarAndTheCursorReturns) {
    ConsoleRig rig(typed("ab\x14") + typistPause + typed("c\x14\x14") + finish);
    rig.console.clearScreen();
    EXPECT_EQ(rig.console.promptAnswer("Datei "), "abc");
    EXPECT_EQ(rig.modelRow(25), "1       2       3       4       5       6       7       8       9       10      ");
    EXPECT_EQ(rig.terminal.cursorRow, 1);
    EXPECT_EQ(rig.terminal.cursorColumn, 12);
    rig.console.restoreConsole();
    EXPECT_EQ(rig.modelRow(25), padded(""));
    rig.expectTerminalMatchesModel();
}

TEST(LineEditorTest, CtrlCAndCtrlBreakInterruptAfterTheTypedText) {
    for (const KeyList& interrupt : {typed("\x03"), keys({KeyCode::ctrlBreak})}) {
        ConsoleRig rig(typed("abc") + keys({KeyCode::left, KeyCode::left}) + interrupt + typed("zz\r"));
        rig.console.clearScreen();
        EXPECT_THROW(rig.console.promptAnswer("Datei "), Interruption);
        EXPECT_EQ(rig.modelRow(1), padded("Datei ? abc*Unterbrochen*"));
        EXPECT_EQ(rig.console.state().cursorColumn, 26);
        EXPECT_EQ(rig.keyboard.discarded, 3u);
        rig.expectTerminalMatchesModel();
    }
}

TEST(LineEditorTest, EndOfKeyboardInputIsARunError) {
    ConsoleRig rig(typed("ab"));
    rig.console.clearScreen();
    try {
        rig.console.promptAnswer("Datei ");
        FAIL() << "no error";
    } catch (const RunError& error) {
        EXPECT_EQ(error.number(), 62);
    }
}

}  // namespace
}  // namespace tolmar::console
