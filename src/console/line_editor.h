#pragma once

// The line editor's record and the edits on it, apart from any screen, and
// the display that follows an answer across the rows it covers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text_line.h"
#include "console/screen.h"
#include "host/keyboard_interface.h"

namespace tolmar::console {

inline constexpr std::size_t maxAnswerLength = 255;
inline constexpr std::size_t maxTypedAhead = 16;

struct AnswerLine {
    TextLine bytes;
    std::size_t position = 0;
    bool insertMode = false;
    std::string typedAhead;  // plain characters not yet entered
};

enum class EditAction : std::uint8_t {
    plain,        // the byte enters the answer
    enter,
    backspace,
    del,
    tab,
    toggleInsert,
    left,
    right,
    home,
    end,
    wordLeft,
    wordRight,
    cutToEnd,
    clearAnswer,
    nothing,      // Ctrl-Enter: insert mode off, nothing else
    keyBar,
    interrupt,
    silent,       // F1-F12
    bell,
};

struct EditKey {
    EditAction action = EditAction::bell;
    std::uint8_t byte = 0;
    friend bool operator==(const EditKey&, const EditKey&) = default;
};

// The meaning of a byte as a control character does it (also every byte of
// a redirected standard input).
EditKey editKeyForByte(std::uint8_t byte);
EditKey editKeyFor(const host::Key& key);

// Keys that leave insert mode off before they act.
bool switchesInsertOff(EditAction action);

struct Change {
    std::size_t from = 0;       // first position that changed
    std::size_t oldLength = 0;  // length before the change
};

// Enters a group of plain characters at the position. Returns false, with
// the line unchanged, where the answer would pass 255 bytes.
bool enterGroup(AnswerLine& line, std::string_view group, Change& change);

std::size_t wordRight(const TextLine& bytes, std::size_t position);
std::size_t wordLeft(const TextLine& bytes, std::size_t position);

// Where the answer stands on the screen: the cell of position 0, moved up
// with every scroll of the text window.
class AnswerDisplay {
public:
    explicit AnswerDisplay(Screen& screen);
    // Writes bytes from..end anew and blanks what the answer covered before
    // up to oldLength; then the cursor goes to the position's cell.
    void redisplay(const AnswerLine& line, std::size_t from, std::size_t oldLength);
    // Writes the bytes from the position to the end anew; the cursor is left
    // just after the answer.
    void rewriteToEnd(const AnswerLine& line);
    void placeCursor(const AnswerLine& line);

private:
    void cellOf(std::size_t index, int& row, int& column) const;
    void followScrolls();

    Screen& screen_;
    long anchor_ = 0;  // cell of position 0, counted from row 1 column 1
    long scrolls_ = 0;
};

}  // namespace tolmar::console
