/*
 * Keeps the cell model and the terminal in step, and keeps the model alone when there is no
 * terminal. Bytes written side by side gather in run_ and go out as one writeRow, so operations
 * that draw rows, scroll, ring or change the cursor flush the run first. The text window is rows 1
 * to rows - 1; the last row belongs to the key bar and does not scroll.
 */
#include "console/screen.h"

#include <algorithm>

namespace tolmar::console {

// Ten fields of 8 make 80 columns; a 40-column screen keeps keys 1 to 5, and a wider one is filled
// with blanks.
std::string keyBarText(int columns) {
    std::string bar;
    for (int key = 1; key <= 10; ++key) {
        std::string field = std::to_string(key);
        field.resize(8, ' ');
        bar += field;
    }
    bar.resize(static_cast<std::size_t>(columns), ' ');
    return bar;
}

void Screen::flushRun() {
    if (!run_.empty() && terminal_ != nullptr) terminal_->writeRow(runRow_, runColumn_, run_);
    run_.clear();
}

void Screen::drawRow(int row, std::string_view bytes) {
    // A run still waiting would otherwise go out later, over the new row.
    flushRun();
    for (int column = 1; column <= state_.columns; ++column) {
        const std::size_t i = static_cast<std::size_t>(column - 1);
        state_.cell(row, column) = Cell{i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : std::uint8_t{' '}, lightGreyOnBlack};
    }
    if (terminal_ != nullptr) {
        std::string text(bytes.substr(0, static_cast<std::size_t>(state_.columns)));
        text.resize(static_cast<std::size_t>(state_.columns), ' ');
        terminal_->writeRow(row, 1, text);
    }
}

// A full row wraps only when another byte comes: after column 80 the cursor stands at 81, and the
// next byte ends the line first. That way, filling the bottom row does not scroll by itself.
void Screen::putByte(std::uint8_t byte) {
    if (state_.wrapPending()) lineEnd();
    const int row = state_.cursorRow;
    const int column = state_.cursorColumn;
    // Rows above the screen, where a long answer may begin after scrolling, are not drawn, but the
    // column still advances so that later bytes land in their right cells.
    if (row >= 1 && row <= state_.rows) {
        state_.cell(row, column) = Cell{byte, lightGreyOnBlack};
        // A run goes on only in the cell right after it: one of 3 bytes from column 5 takes a byte
        // at column 8 of the same row.
        if (run_.empty() || runRow_ != row || runColumn_ + static_cast<int>(run_.size()) != column) {
            flushRun();
            runRow_ = row;
            runColumn_ = column;
        }
        run_.push_back(static_cast<char>(byte));
    }
    state_.cursorColumn = column + 1;
}

void Screen::putBytes(std::string_view bytes) {
    for (char byte : bytes) putByte(static_cast<std::uint8_t>(byte));
}

void Screen::putOutputBytes(std::string_view bytes) {
    for (char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        switch (byte) {
            case 7:
                bell();
                break;
            case 9:
                // Writes at least one blank, so column 9 goes on to 17; the wrap test stops a tab
                // at the row's end on widths that are not multiples of 8.
                do {
                    putByte(' ');
                } while ((state_.cursorColumn - 1) % 8 != 0 && !state_.wrapPending());
                break;
            case 13:
                // Also drops a pending wrap, so a full row followed by CR LF moves down one row,
                // not two.
                state_.cursorColumn = 1;
                break;
            case 10: {
                const int column = state_.cursorColumn;
                lineEnd();
                // LF moves down only; lineEnd went to column 1, so the old column is put back.
                state_.cursorColumn = column;
                break;
            }
            default:
                putByte(byte);
        }
    }
}

void Screen::scroll() {
    // The waiting bytes belong to the rows as they were before the move.
    flushRun();
    const int bottom = state_.textWindowBottom();
    const auto rowStart = [this](int row) {
        return state_.cells.begin() + static_cast<std::ptrdiff_t>((row - 1) * state_.columns);
    };
    // With 25 rows, rows 2 to 24 move to 1 to 23 and row 24 is blanked. The copy runs forward, so
    // each row is read before it is overwritten.
    std::copy(rowStart(2), rowStart(bottom + 1), rowStart(1));
    std::fill(rowStart(bottom), rowStart(bottom + 1), Cell{});
    if (terminal_ != nullptr) terminal_->scrollTextWindow();
    ++scrolls_;
}

// At the bottom of the text window the text moves and the cursor's row stays; on the key bar's row
// only the column changes.
void Screen::lineEnd() {
    if (state_.cursorRow == state_.textWindowBottom()) {
        scroll();
    } else if (state_.cursorRow < state_.rows) {
        ++state_.cursorRow;
    }
    state_.cursorColumn = 1;
}

void Screen::clear() {
    for (int row = 1; row < state_.rows; ++row) drawRow(row, "");
    drawRow(state_.rows, state_.keyBarShown ? keyBarText(state_.columns) : std::string());
    state_.cursorRow = 1;
    state_.cursorColumn = 1;
}

void Screen::setKeyBar(bool shown) {
    state_.keyBarShown = shown;
    drawRow(state_.rows, shown ? keyBarText(state_.columns) : std::string());
}

void Screen::setCursor(int row, int column) {
    state_.cursorRow = row;
    state_.cursorColumn = column;
}

void Screen::bell() {
    flushRun();
    if (terminal_ != nullptr) terminal_->bell();
}

void Screen::showCursor(CursorForm form) {
    flushRun();
    state_.cursorShown = true;
    state_.cursorForm = form;
    if (terminal_ == nullptr) return;
    sendCursor();
}

// The caller checks terminal_ for null. Positions outside the screen are clamped for the terminal
// alone: a pending wrap at 81 shows at 80, a row scrolled off the top at 1.
void Screen::sendCursor() {
    const CursorForm form = state_.cursorForm;
    const host::CursorShape shape = form == CursorForm::insert      ? host::CursorShape::block
                                    : form == CursorForm::overwrite ? host::CursorShape::underline
                                                                    : host::CursorShape::terminalDefault;
    terminal_->showCursor(std::max(state_.cursorRow, 1), std::min(state_.cursorColumn, state_.columns), shape);
}

void Screen::redraw() {
    if (terminal_ == nullptr) return;
    flushRun();
    for (int row = 1; row <= state_.rows; ++row) terminal_->writeRow(row, 1, state_.rowText(row));
    if (state_.cursorShown) {
        sendCursor();
    } else {
        terminal_->hideCursor();
    }
}

void Screen::hideCursor() {
    // Comes before the early return, so the run goes out even if the cursor is already hidden.
    flushRun();
    if (!state_.cursorShown) return;
    state_.cursorShown = false;
    if (terminal_ != nullptr) terminal_->hideCursor();
}

}  // namespace tolmar::console
