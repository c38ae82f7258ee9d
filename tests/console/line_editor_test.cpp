/*
 * Checks the editing of a prompted answer at two levels. The LineEditorKeysTest cases pass keys
 * straight to applyEditKey or enterTypedAhead and compare the AnswerLine and the returned Edit,
 * with no screen involved. The LineEditorTest cases script a KeyList into a ConsoleRig, let
 * promptAnswer take it, and then read the model's rows and the terminal's cursor, bells and
 * writes. Plain characters first wait in typedAhead and enter as a group, so where a script pauses
 * decides how its characters are grouped.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/run_error.h"
#include "console/line_editor.h"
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

// typedAhead is left empty, so the next key acts at once; with characters waiting, their group
// would enter first and the key would come back pending.
AnswerLine lineAt(std::string bytes, std::size_t position, bool insertMode) {
    AnswerLine line;
    line.bytes = std::move(bytes);
    line.position = position;
    line.insertMode = insertMode;
    return line;
}

// Every row of the key table, with the keys that name it and the control
// bytes that do the same, and what the row does to insert mode.
enum class Insert { unchanged, off, over, none };

struct KeyRow {
    const char* name;
    std::vector<host::Key> keys;
    std::vector<std::uint8_t> bytes;
    // What the row does to the mode: unchanged keeps what was set before, off clears it, over
    // flips it, and none marks the interrupting keys, which leave the whole line alone.
    Insert insert;
};

// The byte lists together name each value from 0 to 31 exactly once, so a control byte given
// another meaning has to move from one row to another. 32, 127 and 255 are samples of the plain
// characters above them. One of a row's two lists may be empty: Del has no byte, Ctrl-T no key.
const std::vector<KeyRow>& keyTable() {
    using host::Key;
    static const std::vector<KeyRow> rows = {
        {"plain character", {{KeyCode::character, 'x'}, {KeyCode::character, 0x84}},
         {1, 4, 15, 16, 17, 19, 22, 23, 24, 25, 26, 32, 127, 255}, Insert::unchanged},
        {"Enter", {{KeyCode::control, 13}}, {13}, Insert::off},
        {"Backspace", {{KeyCode::backspace}}, {8}, Insert::unchanged},
        {"Del", {{KeyCode::del}}, {}, Insert::unchanged},
        {"Tab", {{KeyCode::control, 9}}, {9}, Insert::unchanged},
        {"Ins", {{KeyCode::insert}}, {18}, Insert::over},
        {"Left arrow", {{KeyCode::left}}, {29}, Insert::off},
        {"Right arrow", {{KeyCode::right}}, {28}, Insert::off},
        {"Home", {{KeyCode::home}}, {11}, Insert::off},
        {"End", {{KeyCode::end}}, {14}, Insert::off},
        {"Ctrl-Left arrow", {{KeyCode::ctrlLeft}}, {2}, Insert::off},
        {"Ctrl-Right arrow", {{KeyCode::ctrlRight}}, {6}, Insert::off},
        {"Ctrl-End", {{KeyCode::ctrlEnd}}, {5}, Insert::off},
        {"Esc", {{KeyCode::escape}}, {21, 27}, Insert::off},
        {"Ctrl-Enter", {{KeyCode::control, 10}}, {10}, Insert::off},
        {"Ctrl-T", {}, {20}, Insert::unchanged},
        {"Ctrl-Break", {{KeyCode::ctrlBreak}}, {3}, Insert::none},
        {"F1 to F12", {{KeyCode::function, 1}, {KeyCode::function, 12}}, {}, Insert::unchanged},
        {"keys with the bell",
         {{KeyCode::up}, {KeyCode::down}, {KeyCode::ctrlHome}, {KeyCode::ctrlPageDown}, {KeyCode::pageUp},
          {KeyCode::pageDown}, {KeyCode::other}},
         {0, 7, 12, 30, 31}, Insert::unchanged},
    };
    return rows;
}

// Each key is tried with insert mode off and on, and at the start, on the blank and at the end of
// "ab cd", so that an effect on the mode that depends on the position shows up.
TEST(LineEditorKeysTest, EveryKeySetsInsertModeAsTheKeyTableSays) {
    for (const KeyRow& row : keyTable()) {
        std::vector<std::pair<EditKey, std::string>> edits;
        // Keys and bytes go into one list, so both ways to the same edit must meet the same
        // expectations; the text beside each tells in the trace which one failed.
        for (std::size_t i = 0; i < row.keys.size(); ++i) edits.emplace_back(editKeyFor(row.keys[i]), "key " + std::to_string(i));
        for (std::uint8_t byte : row.bytes) edits.emplace_back(editKeyForByte(byte), "byte " + std::to_string(byte));
        // A row with neither keys nor bytes would pass without testing anything.
        ASSERT_FALSE(edits.empty()) << row.name;
        for (const auto& [key, way] : edits) {
            for (bool insertMode : {false, true}) {
                for (std::size_t position : {0u, 2u, 5u}) {
                    SCOPED_TRACE(::testing::Message() << row.name << ", " << way << ", insert " << insertMode
                                                      << ", position " << position);
                    // The line is built anew for each combination, because many of the keys change
                    // its bytes or position.
                    AnswerLine line = lineAt("ab cd", position, insertMode);
                    const Edit edit = applyEditKey(line, key);
                    EXPECT_FALSE(edit.keyPending);
                    // Many keys turn insert mode off, but of these just the one with the enter
                    // action finishes the answer; Ctrl-Enter and the arrows let the editing go on.
                    EXPECT_EQ(edit.done, row.insert == Insert::off && key.action == EditAction::enter);
                    EXPECT_EQ(edit.interrupted, row.insert == Insert::none);
                    switch (row.insert) {
                        case Insert::unchanged: EXPECT_EQ(line.insertMode, insertMode); break;
                        case Insert::off: EXPECT_FALSE(line.insertMode); break;
                        case Insert::over: EXPECT_EQ(line.insertMode, !insertMode); break;
                        case Insert::none:
                            // The program ends: the line stays as it was.
                            EXPECT_EQ(line.insertMode, insertMode);
                            EXPECT_EQ(line.bytes, "ab cd");
                            EXPECT_EQ(line.position, position);
                            break;
                    }
                }
            }
        }
    }
}

// One key applied once to "ab cd", with the line and the drawing instructions expected from it. A
// new case has to count its positions in those five bytes, where the blank stands at 2.
struct KeyEffect {
    const char* name;
    EditKey key;
    std::size_t position;
    bool insertMode;
    std::string bytes;              // afterwards, from "ab cd"
    std::size_t newPosition;
    // Holds the first position to redraw and the line's length before the edit. Backspace at 2
    // gives 1 and 5: the line is now four bytes long, and the old length tells how far the former
    // text reached.
    std::optional<Change> change;   // what is written anew
    // Set when a key moves the cursor without changing the text. Left at 0 sets it too, although
    // the position stays where it was.
    bool moved;
    bool bell;
};

TEST(LineEditorKeysTest, EachKeyChangesTheLineAndSaysWhatToDraw) {
    const EditKey backspace{EditAction::backspace};
    const EditKey del{EditAction::del};
    const EditKey tab{EditAction::tab};
    const EditKey right{EditAction::right};
    const EditKey cut{EditAction::cutToEnd};
    // Tab fills up to the next multiple of 8. From 3 that is five blanks: overwriting, they
    // replace "cd" and run on to a length of 8; inserting, they push "cd" to 8 and the length
    // becomes 10. Ctrl-End at the end still reports a change, 5 and 5, which covers no byte,
    // whereas Del there reports none.
    const std::vector<KeyEffect> cases = {
        {"Backspace in the middle", backspace, 2, false, "a cd", 1, Change{1, 5}, false, false},
        {"Backspace at 0 deletes the byte under the cursor", backspace, 0, false, "b cd", 0, Change{0, 5}, false, false},
        {"Del in the middle", del, 2, true, "abcd", 2, Change{2, 5}, false, false},
        {"Del at the end does nothing", del, 5, false, "ab cd", 5, std::nullopt, false, false},
        {"Tab at 3 overwrites up to 8", tab, 3, false, "ab      ", 8, Change{3, 5}, false, false},
        {"Tab at 3 in insert mode", tab, 3, true, "ab      cd", 8, Change{3, 5}, false, false},
        {"Right in the middle moves", right, 2, true, "ab cd", 3, std::nullopt, true, false},
        {"Right at the end adds a blank", right, 5, false, "ab cd ", 6, Change{5, 5}, false, false},
        {"Left at 0 stays", {EditAction::left}, 0, false, "ab cd", 0, std::nullopt, true, false},
        {"End", {EditAction::end}, 1, false, "ab cd", 5, std::nullopt, true, false},
        {"Ctrl-Right to the next word", {EditAction::wordRight}, 0, false, "ab cd", 3, std::nullopt, true, false},
        {"Ctrl-Left from inside a word", {EditAction::wordLeft}, 4, false, "ab cd", 3, std::nullopt, true, false},
        {"Ctrl-End cuts at the position", cut, 2, true, "ab", 2, Change{2, 5}, false, false},
        {"Ctrl-End at the end redraws nothing but the cursor", cut, 5, true, "ab cd", 5, Change{5, 5}, false, false},
        {"Esc clears", {EditAction::clearAnswer}, 3, false, "", 0, Change{0, 5}, false, false},
        {"Ins changes nothing to draw", {EditAction::toggleInsert}, 3, false, "ab cd", 3, std::nullopt, false, false},
        {"a bell key", {EditAction::bell}, 3, false, "ab cd", 3, std::nullopt, false, true},
        {"F-key", {EditAction::silent}, 3, false, "ab cd", 3, std::nullopt, false, false},
        {"Ctrl-Enter", {EditAction::nothing}, 3, true, "ab cd", 3, std::nullopt, false, false},
    };
    for (const KeyEffect& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerLine line = lineAt("ab cd", c.position, c.insertMode);
        const Edit edit = applyEditKey(line, c.key);
        EXPECT_EQ(line.bytes, c.bytes);
        EXPECT_EQ(line.position, c.newPosition);
        EXPECT_EQ(edit.change, c.change);
        EXPECT_EQ(edit.moved, c.moved);
        EXPECT_EQ(edit.bell, c.bell);
        // The blanks that Tab and Right add enter within the same call and do not stay behind as a
        // waiting group.
        EXPECT_TRUE(line.typedAhead.empty());
    }
}

TEST(LineEditorKeysTest, PlainCharactersWaitAsAGroupThatEntersBeforeTheNextKey) {
    AnswerLine line = lineAt("ab cd", 1, true);
    // An empty Edit means there is nothing to draw yet: the characters are held in typedAhead and
    // the line itself stays as it was.
    for (char c : std::string("XY")) EXPECT_EQ(applyEditKey(line, {EditAction::plain, std::uint8_t(c)}), Edit{});
    EXPECT_EQ(line.bytes, "ab cd");
    EXPECT_EQ(line.typedAhead, "XY");

    // Ctrl-End: first the group enters (drawn on its own), then the key acts.
    const EditKey cut{EditAction::cutToEnd};
    Edit edit = applyEditKey(line, cut);
    // The key has not acted yet. A caller that sees keyPending has to draw the change and then
    // apply the same key again, or the key is lost.
    EXPECT_TRUE(edit.keyPending);
    EXPECT_EQ(edit.change, (Change{1, 5}));
    EXPECT_EQ(line.bytes, "aXYb cd");
    // Ctrl-End would have ended insert mode, so the mode still being on shows that this call
    // entered the group and did no more.
    EXPECT_TRUE(line.insertMode);
    edit = applyEditKey(line, cut);
    EXPECT_FALSE(edit.keyPending);
    // The group moved the position from 1 to 3 and the length from 5 to 7, and the cut starts from
    // those new values.
    EXPECT_EQ(edit.change, (Change{3, 7}));
    EXPECT_EQ(line.bytes, "aXY");
    EXPECT_FALSE(line.insertMode);
}

// A group holds sixteen characters. The one after them does not join the group: it pushes the
// sixteen into the line and starts the next group itself.
TEST(LineEditorKeysTest, ASeventeenthCharacterLetsTheFullGroupEnterFirst) {
    AnswerLine line;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(applyEditKey(line, {EditAction::plain, 'k'}), Edit{});
    const Edit edit = applyEditKey(line, {EditAction::plain, 'z'});
    // Both numbers are 0 because the line was empty before the group entered; the second is the
    // old length, not the new one of 16.
    EXPECT_EQ(edit.change, (Change{0, 0}));
    EXPECT_EQ(line.bytes, std::string(16, 'k'));
    EXPECT_EQ(line.position, 16u);
    EXPECT_EQ(line.typedAhead, "z");
}

TEST(LineEditorKeysTest, AGroupThatWouldPass255BytesIsRefusedWithTheBell) {
    AnswerLine line = lineAt(std::string(250, 'a'), 250, false);
    // Six bytes at position 250 would make 256, one more than the line may hold.
    line.typedAhead = "bbbbbb";
    Edit edit = enterTypedAhead(line);
    EXPECT_TRUE(edit.bell);
    EXPECT_FALSE(edit.change);
    EXPECT_EQ(line.bytes, std::string(250, 'a'));
    // The refused group is dropped, not kept for another try, so the next key finds nothing
    // waiting and acts at once.
    EXPECT_TRUE(line.typedAhead.empty());

    // Overwriting inside the answer lengthens it only by what runs past the end.
    line.position = 245;
    // Ten bytes from 245 end exactly at 255: five replace old bytes and five lengthen the line,
    // which the limit still allows.
    line.typedAhead = "bbbbbbbbbb";
    edit = enterTypedAhead(line);
    EXPECT_FALSE(edit.bell);
    EXPECT_EQ(line.bytes, std::string(245, 'a') + std::string(10, 'b'));

    // Tab and Right arrow at the end enter their blanks as such a group.
    line.position = 255;
    // The line is full and the position stands at its end, so even a single blank would be the
    // 256th byte.
    EXPECT_TRUE(applyEditKey(line, {EditAction::tab}).bell);
    EXPECT_TRUE(applyEditKey(line, {EditAction::right}).bell);
    EXPECT_EQ(line.bytes.size(), 255u);
}

// The typist stops, so the cursor is shown at a wait, then presses Enter.
const KeyList finish = typistPause + enterKey;

// A whole prompt, from the scripted keys to the answer returned. The row and the answer are given
// apart because they can differ: quotes are shown but not returned, and blanks at the end of an
// unquoted answer are dropped.
struct EditCase {
    const char* name;
    KeyList keys;
    std::string answer;
    std::string row1;      // row 1 as shown after Enter
    // "Datei ? " takes 8 cells, so position p stands in column 9 + p: after "aX" the position is 2
    // and the column 11. This also shows trailing blanks, which a row padded with blanks cannot.
    int cursorColumn;      // cursor cell on row 1 at the wait before Enter
    CursorShape shape;     // cursor form at that wait
    int bells;
};

TEST(LineEditorTest, KeysGiveAnswerRowAndCursorCell) {
    const CursorShape under = CursorShape::underline;
    const CursorShape block = CursorShape::block;
    // In the first case two Lefts from 3 give position 1, and X replaces b; in the second Ins
    // comes before X, so b moves on and the cursor is a block. The bell case counts five keys and
    // four control bytes, hence 9. The literal "ab\x84" "cd" is split because c and d are hex
    // digits and would be read as part of the escape.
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
        {"Ctrl-End ends insert", typed("abcd") + keys({KeyCode::left, KeyCode::left, KeyCode::insert, KeyCode::ctrlEnd}) + finish,
         "ab", "Datei ? ab", 11, under, 0},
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
        // Each case gets its own rig, so bells and cursor shapes are counted from nothing.
        ConsoleRig rig(c.keys);
        rig.console.clearScreen();
        EXPECT_EQ(rig.console.promptAnswer("Datei "), c.answer);
        EXPECT_EQ(rig.modelRow(1), padded(c.row1));
        // back() below needs at least one element, so the test stops here when no cursor was
        // shown.
        ASSERT_FALSE(rig.terminal.shapesShown.empty());
        // The terminal's cursor still stands where it was shown at the wait before Enter, while
        // the console's own state has already gone on to row 2, column 1.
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
        // The pause keeps z out of the last group. 255 is fifteen groups of 16 and a rest of 15;
        // with z that rest would be 16 bytes, and the whole group would be refused, leaving 240.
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
        // The bell sounds once for the group, not once for each of its ten bytes.
        EXPECT_EQ(rig.terminal.bells, 1);
    }
    {
        // In insert mode a full answer refuses even a single byte.
        ConsoleRig rig(typed(std::string(255, 'a')) + keys({KeyCode::home, KeyCode::insert}) + typed("z") + finish);
        rig.console.clearScreen();
        EXPECT_EQ(rig.console.promptAnswer("Datei "), std::string(255, 'a'));
        // At position 0 an overwriting z would leave the length at 255 and be accepted; inserting
        // it would need 256.
        EXPECT_EQ(rig.terminal.bells, 1);
    }
}

TEST(LineEditorTest, TypedAheadCharactersEnterInGroupsOfSixteenWithOneRedisplayEach) {
    ConsoleRig rig(typed(std::string(40, 'k')) + finish);
    rig.console.clearScreen();
    // The count starts after clearScreen, so that what clearing writes does not enter into the
    // comparison.
    const int writesBefore = rig.terminal.writes;
    rig.console.promptAnswer("Datei ");
    // The prompt, then the groups of 16, 16 and 8; Enter rewrites nothing
    // after the position at the end.
    EXPECT_EQ(rig.terminal.writes - writesBefore, 1 + 3);
    EXPECT_EQ(rig.modelRow(1), padded("Datei ? " + std::string(40, 'k')));
}

// The prompt's 8 cells and 72 bytes fill the 80 columns exactly. The cursor then waits in row 2,
// and Enter ends the line from there, so row 2 stays blank and the next text goes to row 3.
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

// Eighty bytes put 72 in row 1 and the eight y in row 2, and Home brings the cursor back to row 1.
// Enter goes by the cursor's row, not by the end of the answer.
TEST(LineEditorTest, EnterInTheFirstRowOfATwoRowAnswerEndsTheLineBelowThatRow) {
    ConsoleRig rig(typed(std::string(72, 'x') + "yyyyyyyy") + keys({KeyCode::home}) + finish);
    rig.console.clearScreen();
    EXPECT_EQ(rig.console.promptAnswer("Datei "), std::string(72, 'x') + "yyyyyyyy");
    EXPECT_EQ(rig.terminal.cursorRow, 1);
    EXPECT_EQ(rig.terminal.cursorColumn, 9);
    rig.console.showLine("NEXT");
    // Enter clears nothing below the cursor: NEXT covers four of the eight y and the other four
    // stay visible.
    EXPECT_EQ(rig.modelRow(2), padded("NEXTyyyy"));
    EXPECT_EQ(rig.console.state().cursorRow, 3);
    rig.expectTerminalMatchesModel();
}

// Twenty-three lines bring the prompt to row 24, the last row of the text window. The 108 cells of
// prompt and answer need two rows, so the window scrolls by one and the prompt moves up to row 23.
// Inserting "ab" then shifts text across the row end: 72 bytes fit in row 23 and 30 go to row 24.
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
    // The 78 letters and "? " fill row 1, so the answer begins in row 2, column 1, and Enter leads
    // to row 3.
    EXPECT_EQ(rig.console.promptAnswer(std::string(78, 'p')), "ab");
    EXPECT_EQ(rig.modelRow(2), padded("ab"));
    EXPECT_EQ(rig.console.state().cursorRow, 3);
    rig.expectTerminalMatchesModel();
}

// The comma outside quotes makes the answer unusable, so the message and a new prompt follow below
// it. Ins is pressed before the first Enter so that the underline at the last wait shows that
// insert mode does not carry over to the second answer.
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

// Byte 0x14 switches the bar three times in all, once before the pause and twice after it, so it
// is on at the end. Row 25 is drawn in between, yet the cursor comes back to the answer, in column
// 12 behind its three bytes.
TEST(LineEditorTest, CtrlTSwitchesTheKeyBarAndTheCursorReturns) {
    ConsoleRig rig(typed("ab\x14") + typistPause + typed("c\x14\x14") + finish);
    rig.console.clearScreen();
    EXPECT_EQ(rig.console.promptAnswer("Datei "), "abc");
    EXPECT_EQ(rig.modelRow(25), "1       2       3       4       5       6       7       8       9       10      ");
    EXPECT_EQ(rig.terminal.cursorRow, 1);
    EXPECT_EQ(rig.terminal.cursorColumn, 12);
    rig.console.restoreConsole();
    // The bar was still on when the prompt ended; restoreConsole is what takes it off the screen.
    EXPECT_EQ(rig.modelRow(25), padded(""));
    rig.expectTerminalMatchesModel();
}

TEST(LineEditorTest, CtrlCAndCtrlBreakInterruptAfterTheTypedText) {
    // The control byte and the key of its own must end the prompt in the same way. Two Lefts put
    // the cursor at 1 first, which shows that the message goes behind the whole answer and not to
    // the cursor.
    for (const KeyList& interrupt : {typed("\x03"), keys({KeyCode::ctrlBreak})}) {
        ConsoleRig rig(typed("abc") + keys({KeyCode::left, KeyCode::left}) + interrupt + typed("zz\r"));
        rig.console.clearScreen();
        EXPECT_THROW(rig.console.promptAnswer("Datei "), Interruption);
        EXPECT_EQ(rig.modelRow(1), padded("Datei ? abc*Unterbrochen*"));
        // Eleven cells of prompt and answer and fourteen of the message end in column 25, and no
        // line end follows.
        EXPECT_EQ(rig.console.state().cursorColumn, 26);
        // The two z and the Enter typed after the interruption are thrown away, so they cannot
        // answer a later prompt.
        EXPECT_EQ(rig.keyboard.discarded, 3u);
        rig.expectTerminalMatchesModel();
    }
}

// The script ends without Enter. The two characters typed are not returned as an answer: the
// prompt raises 62, the number OpenFile::readLine also raises at the end of its data.
TEST(LineEditorTest, EndOfKeyboardInputIsARunError) {
    ConsoleRig rig(typed("ab"));
    rig.console.clearScreen();
    try {
        rig.console.promptAnswer("Datei ");
        // Without this the test would pass when promptAnswer returned normally.
        FAIL() << "no error";
    } catch (const RunError& error) {
        EXPECT_EQ(error.number(), 62);
    }
}

}  // namespace
}  // namespace tolmar::console
