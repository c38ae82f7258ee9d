/*
 * Edits an answer as plain data and, separately, draws it on the screen. applyEditKey changes an
 * AnswerLine and returns an Edit that says what to redraw; AnswerDisplay then writes that range,
 * using the line as it stands after the edit. Plain characters wait in typedAhead and enter as a
 * group, so another key may need two calls, the first only entering the group. Throughout,
 * position stays between 0 and the length of the answer, which stays within maxAnswerLength.
 */
#include "console/line_editor.h"

#include <algorithm>

namespace tolmar::console {
namespace {

// Only ASCII digits and letters make words; bytes from 128 up, the umlauts of code page 437 among
// them, separate words like blanks do.
bool isWordByte(char c) {
    const auto b = static_cast<std::uint8_t>(c);
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// Skips the rest of the current word, then the gap, and stops at the next word or the end: in "ab,
// cd" position 0 goes to 4.
std::size_t wordRight(const TextLine& bytes, std::size_t position) {
    while (position < bytes.size() && isWordByte(bytes[position])) ++position;
    while (position < bytes.size() && !isWordByte(bytes[position])) ++position;
    return position;
}

// Mirrors wordRight in the opposite order, gap first and then word, so it stops on a word's first
// byte: in "ab, cd" position 4 goes to 0, but 5 goes to 4.
std::size_t wordLeft(const TextLine& bytes, std::size_t position) {
    while (position > 0 && !isWordByte(bytes[position - 1])) --position;
    while (position > 0 && isWordByte(bytes[position - 1])) --position;
    return position;
}

// The "Insert mode" column of the key table.
enum class InsertRule : std::uint8_t { unchanged, off, over };

// Moving the cursor ends insert mode, while erasing and tab keep it; a tab in insert mode
// therefore pushes the following bytes right instead of overwriting them.
InsertRule insertRule(EditAction action) {
    switch (action) {
        case EditAction::enter: case EditAction::left: case EditAction::right: case EditAction::home:
        case EditAction::end: case EditAction::wordLeft: case EditAction::wordRight:
        case EditAction::cutToEnd: case EditAction::clearAnswer: case EditAction::nothing:
            return InsertRule::off;
        case EditAction::toggleInsert:
            return InsertRule::over;
        case EditAction::plain: case EditAction::backspace: case EditAction::del: case EditAction::tab:
        case EditAction::keyBar: case EditAction::interrupt: case EditAction::silent: case EditAction::bell:
            return InsertRule::unchanged;
    }
    return InsertRule::unchanged;
}

// Spaces enter as plain characters do, as one group.
Edit enterSpaces(AnswerLine& line, std::size_t count) {
    // Replaces whatever typedAhead holds, so it must be empty here; applyEditKey sees to that by
    // entering a waiting group before the key acts.
    line.typedAhead.assign(count, ' ');
    return enterTypedAhead(line);
}

}  // namespace

EditKey editKeyForByte(std::uint8_t byte) {
    switch (byte) {
        case 2: return {EditAction::wordLeft};
        case 3: return {EditAction::interrupt};
        case 5: return {EditAction::cutToEnd};
        case 6: return {EditAction::wordRight};
        case 8: return {EditAction::backspace};
        case 9: return {EditAction::tab};
        // Where a redirected line ends in CR LF, the CR finishes the answer and the LF is read
        // first for the next one, where it changes no text.
        case 10: return {EditAction::nothing};
        case 11: return {EditAction::home};
        case 13: return {EditAction::enter};
        case 14: return {EditAction::end};
        case 18: return {EditAction::toggleInsert};
        case 20: return {EditAction::keyBar};
        case 21: case 27: return {EditAction::clearAnswer};
        case 28: return {EditAction::right};
        case 29: return {EditAction::left};
        case 0: case 7: case 12: case 30: case 31: return {EditAction::bell};
        default: return {EditAction::plain, byte};  // 1, 4, 15-17, 19, 22-26, 32-255
    }
}

EditKey editKeyFor(const host::Key& key) {
    using host::KeyCode;
    switch (key.code) {
        // Bypasses editKeyForByte: a key reported as a character enters the answer even if its
        // byte would act as a control there.
        case KeyCode::character: return {EditAction::plain, key.byte};
        case KeyCode::control: return editKeyForByte(key.byte);
        case KeyCode::backspace: return {EditAction::backspace};
        case KeyCode::escape: return {EditAction::clearAnswer};
        case KeyCode::left: return {EditAction::left};
        case KeyCode::right: return {EditAction::right};
        case KeyCode::home: return {EditAction::home};
        case KeyCode::end: return {EditAction::end};
        case KeyCode::insert: return {EditAction::toggleInsert};
        case KeyCode::del: return {EditAction::del};
        case KeyCode::ctrlLeft: return {EditAction::wordLeft};
        case KeyCode::ctrlRight: return {EditAction::wordRight};
        case KeyCode::ctrlEnd: return {EditAction::cutToEnd};
        case KeyCode::function: return {EditAction::silent};
        case KeyCode::ctrlBreak: return {EditAction::interrupt};
        default: return {EditAction::bell};  // Up, Down, PgUp, PgDn, Ctrl-Home, Ctrl-PgDn, other
    }
}

// The group enters whole or not at all, and is cleared either way, so a pending key can act on the
// next call even after a bell.
Edit enterTypedAhead(AnswerLine& line) {
    Edit edit;
    if (line.typedAhead.empty()) return edit;
    const std::string_view group = line.typedAhead;
    const std::size_t length = line.bytes.size();
    // Overwriting lengthens the answer only past its end. With 254 bytes, position 250 and a group
    // of 3, insert mode would need 257 and is refused, while overwriting stays at 254.
    const std::size_t newLength =
        line.insertMode ? length + group.size() : std::max(length, line.position + group.size());
    if (newLength > maxAnswerLength) {
        edit.bell = true;
    } else {
        // Taken before the line changes: redrawing starts at the old position and needs the old
        // length.
        edit.change = Change{line.position, length};
        if (line.insertMode) {
            line.bytes.insert(line.position, group);
        } else {
            // Replaces only the bytes that exist and appends the rest: with length 10, position 8
            // and a group of 5, two are replaced and the length becomes 13. The subtraction relies
            // on position not passing length.
            line.bytes.replace(line.position, std::min(group.size(), length - line.position), group);
        }
        line.position += group.size();
    }
    line.typedAhead.clear();
    return edit;
}

Edit applyEditKey(AnswerLine& line, EditKey key) {
    if (key.action == EditAction::plain) {
        Edit edit;
        // Keeps the group at 16 at most: the 17th character makes the first 16 enter and then
        // starts a new group.
        if (line.typedAhead.size() >= maxTypedAhead) edit = enterTypedAhead(line);
        line.typedAhead.push_back(static_cast<char>(key.byte));
        return edit;
    }
    // The group enters before the key touches insert mode. Otherwise characters typed in insert
    // mode and followed by Left would overwrite, because Left turns the mode off.
    if (!line.typedAhead.empty()) {
        Edit edit = enterTypedAhead(line);
        edit.keyPending = true;
        return edit;
    }
    Edit edit;
    switch (insertRule(key.action)) {
        case InsertRule::off: line.insertMode = false; break;
        case InsertRule::over: line.insertMode = !line.insertMode; break;
        case InsertRule::unchanged: break;
    }
    const std::size_t length = line.bytes.size();
    switch (key.action) {
        case EditAction::enter:
            edit.done = true;
            break;
        case EditAction::interrupt:
            edit.interrupted = true;
            break;
        case EditAction::backspace:
            if (line.position > 0) {
                // The change carries the old length, so the freed last cell is blanked: "abc" at
                // position 3 becomes "ab", and cell 2 gets a blank.
                line.bytes.erase(--line.position, 1);
                edit.change = Change{line.position, length};
            } else if (length > 0) {
                // At the start of the answer there is nothing to the left, so the first byte goes
                // instead: "abc" becomes "bc" with the position still 0.
                line.bytes.erase(0, 1);
                edit.change = Change{0, length};
            }
            break;
        case EditAction::del:
            if (line.position < length) {
                line.bytes.erase(line.position, 1);
                edit.change = Change{line.position, length};
            }
            break;
        case EditAction::tab:
            // Stops count from the start of the answer, not from the screen column: position 5
            // gives 3 blanks, position 8 gives 8.
            edit = enterSpaces(line, 8 - line.position % 8);
            break;
        case EditAction::left:
            if (line.position > 0) --line.position;
            edit.moved = true;
            break;
        case EditAction::right:
            if (line.position < length) {
                ++line.position;
                edit.moved = true;
            } else {
                // At the end of the answer, Right lengthens it by a blank, or rings the bell when
                // it is full.
                edit = enterSpaces(line, 1);
            }
            break;
        case EditAction::home:
            line.position = 0;
            edit.moved = true;
            break;
        case EditAction::end:
            line.position = length;
            edit.moved = true;
            break;
        case EditAction::wordLeft:
            line.position = wordLeft(line.bytes, line.position);
            edit.moved = true;
            break;
        case EditAction::wordRight:
            line.position = wordRight(line.bytes, line.position);
            edit.moved = true;
            break;
        case EditAction::cutToEnd:
            line.bytes.resize(line.position);
            edit.change = Change{line.position, length};
            break;
        case EditAction::clearAnswer:
            line.bytes.clear();
            line.position = 0;
            edit.change = Change{0, length};
            break;
        case EditAction::keyBar:
            edit.keyBar = true;
            break;
        case EditAction::bell:
            edit.bell = true;
            break;
        // Insert mode was already switched above; the new cursor form follows when the next key is
        // awaited.
        case EditAction::toggleInsert:
        case EditAction::nothing:
        case EditAction::silent:
        case EditAction::plain:
            break;
    }
    return edit;
}

AnswerDisplay::AnswerDisplay(Screen& screen) : screen_(screen), scrolls_(screen.scrollCount()) {
    ConsoleState& state = screen_.state();
    // An answer never starts in the wrap-pending state: a blank goes to
    // column 1 of the next row and the answer begins there.
    if (state.wrapPending()) {
        screen_.putByte(' ');
        screen_.setCursor(state.cursorRow, 1);
    }
    // Cells count from 0 along the rows: row 3, column 5 on 80 columns is 2 * 80 + 4 = 164.
    anchor_ = static_cast<long>(state.cursorRow - 1) * state.columns + (state.cursorColumn - 1);
    // Counted again because the blank above may have scrolled, and anchor_ was measured after that
    // scroll.
    scrolls_ = screen_.scrollCount();
}

// Has to run after writes that may scroll and before the next cellOf, or cells would be reckoned a
// row too low for each scroll. One scroll on 80 columns takes anchor 164 to 84, row 2 in the same
// column.
void AnswerDisplay::followScrolls() {
    const long now = screen_.scrollCount();
    anchor_ -= (now - scrolls_) * screen_.state().columns;
    scrolls_ = now;
}

void AnswerDisplay::cellOf(std::size_t index, int& row, int& column) const {
    const long columns = screen_.state().columns;
    const long cell = anchor_ + static_cast<long>(index);
    // Floor division: an answer whose start has scrolled away has cells above row 1.
    long rowIndex = cell / columns;
    // C++ division rounds toward zero: cell -10 on 80 columns gives 0, corrected to -1, hence row
    // 0 and column 71.
    if (cell % columns < 0) --rowIndex;
    row = static_cast<int>(rowIndex + 1);
    column = static_cast<int>(cell - rowIndex * columns + 1);
}

void AnswerDisplay::redisplay(const AnswerLine& line, std::size_t from, std::size_t oldLength) {
    int row = 0;
    int column = 0;
    cellOf(from, row, column);
    screen_.setCursor(row, column);
    for (std::size_t i = from; i < line.bytes.size(); ++i) screen_.putByte(static_cast<std::uint8_t>(line.bytes[i]));
    // Blanks what a shortened answer leaves behind; when the answer has grown, this loop does not
    // run.
    for (std::size_t i = std::max(from, line.bytes.size()); i < oldLength; ++i) screen_.putByte(' ');
    followScrolls();
    placeCursor(line);
}

void AnswerDisplay::rewriteToEnd(const AnswerLine& line) {
    int row = 0;
    int column = 0;
    cellOf(line.position, row, column);
    screen_.setCursor(row, column);
    for (std::size_t i = line.position; i < line.bytes.size(); ++i) {
        screen_.putByte(static_cast<std::uint8_t>(line.bytes[i]));
    }
    followScrolls();
    screen_.flushRun();
}

void AnswerDisplay::placeCursor(const AnswerLine& line) {
    int row = 0;
    int column = 0;
    cellOf(line.position, row, column);
    // An empty answer may stand in column 1, hence the test for position > 0.
    if (column == 1 && line.position == line.bytes.size() && line.position > 0) {
        // The cursor would be left wrap pending after the last byte: the
        // blank at the end goes to column 1 of the next row instead.
        screen_.setCursor(row - 1, screen_.state().columns + 1);
        // putByte resolves the pending wrap and scrolls if needed. With the text window ending at
        // row 24, the cell was reckoned as row 25, the key bar's; after the scroll it is row 24.
        screen_.putByte(' ');
        followScrolls();
        cellOf(line.position, row, column);
    }
    screen_.setCursor(row, column);
    screen_.flushRun();
}

}  // namespace tolmar::console
