/*
 * Keeps a screen as rows of bytes and counts what is done to it, for tests to compare. Callers
 * number rows and columns from 1, the grid from 0. New cells hold dots, so a cell never written
 * differs from one blanked with a space.
 */
#include "support/fake_terminal.h"

#include <stdexcept>

namespace tolmar::testing {

FakeTerminal::FakeTerminal(int rows, int columns)
    : rows(rows), columns(columns), grid(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(columns), '.')) {}

void FakeTerminal::reset(char blank) {
    for (std::string& line : grid) line.assign(static_cast<std::size_t>(columns), blank);
    writes = 0;
    scrolls = 0;
    bells = 0;
    flushes = 0;
    cursorVisible = false;
    shape = host::CursorShape::terminalDefault;
    cursorRow = 0;
    cursorColumn = 0;
    shapesShown.clear();
    restored = false;
}

void FakeTerminal::writeRow(int row, int column, std::string_view cp437) {
    ++writes;
    // Row 0 wraps to a huge index, so at() throws for it as for a row past the end.
    std::string& line = grid.at(static_cast<std::size_t>(row - 1));
    // Column 79 of 80 takes two bytes; a third throws instead of being cut off.
    if (column < 1 || static_cast<std::size_t>(column - 1) + cp437.size() > line.size()) {
        throw std::out_of_range("run leaves its row");
    }
    line.replace(static_cast<std::size_t>(column - 1), cp437.size(), cp437);
}

void FakeTerminal::scrollTextWindow() {
    ++scrolls;
    // Goes from the top down, so each row is copied before it is overwritten. Of 25 rows, 2 to 24
    // move up by one, 24 is blanked and 25 stays.
    for (int row = 1; row < rows - 1; ++row) grid[static_cast<std::size_t>(row - 1)] = grid[static_cast<std::size_t>(row)];
    grid[static_cast<std::size_t>(rows - 2)] = std::string(static_cast<std::size_t>(columns), ' ');
}

void FakeTerminal::showCursor(int row, int column, host::CursorShape s) {
    cursorVisible = true;
    cursorRow = row;
    cursorColumn = column;
    shape = s;
    shapesShown.push_back(s);
}

void FakeTerminal::restore(int row, int column) {
    restored = true;
    cursorVisible = true;
    cursorRow = row;
    cursorColumn = column;
    shape = host::CursorShape::terminalDefault;
}

std::optional<std::uint8_t> FakeStreams::readInputByte() {
    // The end of the input gives no value, again on each further call.
    if (next_ >= input_.size()) return std::nullopt;
    return static_cast<std::uint8_t>(input_[next_++]);
}

}  // namespace tolmar::testing
