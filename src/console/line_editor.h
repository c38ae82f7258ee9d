#pragma once

// The line editor's record and the edits on it, apart from any screen, and
// the display that follows an answer across the rows it covers.

#include <cstddef>
#include <cstdint>
#include <optional>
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

// A range of the answer to write anew: the bytes from `from` to the end,
// then blanks over what the answer covered before, up to oldLength; the
// cursor then goes to the position's cell.
struct Change {
    std::size_t from = 0;
    std::size_t oldLength = 0;
    friend bool operator==(const Change&, const Change&) = default;
};

// What one edit asks of the screen and of the dialogue, drawn against the
// line as it stands after the edit.
struct Edit {
    std::optional<Change> change;
    bool moved = false;  // the cursor goes to the position's cell
    bool bell = false;
    bool keyBar = false;  // switch the key bar
    bool done = false;    // Enter: the whole line is the answer
    bool interrupted = false;
    // The keys typed ahead entered first and the key has not acted yet:
    // apply it once more.
    bool keyPending = false;
    friend bool operator==(const Edit&, const Edit&) = default;
};

// Enters the keys typed ahead as one group at the position; the bell, with
// the line unchanged, where the answer would pass 255 bytes.
Edit enterTypedAhead(AnswerLine& line);

// Applies one key of the key table to the answer line. A plain character
// joins the keys typed ahead (a full group enters first). Any other key
// lets waiting keys typed ahead enter first, as an edit of their own with
// keyPending set; then it sets insert mode as the table says and acts.
Edit applyEditKey(AnswerLine& line, EditKey key);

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
