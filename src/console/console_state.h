#pragma once

// The console's one record for the whole run: what the screen shows cell by
// cell, where the cursor stands and how it looks.

#include <cstdint>
#include <string>
#include <vector>

#include "common/text_line.h"

namespace tolmar::console {

// Attribute byte of every cell: light grey (7) on black (0).
inline constexpr std::uint8_t lightGreyOnBlack = 0x07;

struct Cell {
    std::uint8_t byte = ' ';
    std::uint8_t attribute = lightGreyOnBlack;
    friend bool operator==(const Cell&, const Cell&) = default;
};

enum class CursorForm : std::uint8_t {
    start,      // the form the terminal had before the run
    overwrite,  // thin bar at the bottom of the cell
    insert,     // block over the cell
};

struct ConsoleState {
    int rows = 25;
    int columns = 80;
    // Row 1..rows; column 1..columns + 1, columns + 1 meaning wrap pending.
    int cursorRow = 1;
    int cursorColumn = 1;
    std::vector<Cell> cells;  // rows x columns, row by row
    bool cursorShown = false;
    CursorForm cursorForm = CursorForm::start;
    CursorForm startCursorForm = CursorForm::start;
    bool keyBarShown = false;
    bool inputIsConsole = false;
    bool outputIsConsole = false;

    int textWindowBottom() const { return rows - 1; }
    bool wrapPending() const { return cursorColumn > columns; }
    Cell& cell(int row, int column) {
        return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
    }
    const Cell& cell(int row, int column) const {
        return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
    }
    // The bytes of one row, for tests and checks.
    TextLine rowText(int row) const {
        TextLine text;
        for (int column = 1; column <= columns; ++column) text.push_back(static_cast<char>(cell(row, column).byte));
        return text;
    }
};

// A screen of the given size, every cell blank, cursor at 1,1.
inline ConsoleState makeConsoleState(int rows, int columns) {
    ConsoleState state;
    state.rows = rows;
    state.columns = columns;
    state.cells.assign(static_cast<std::size_t>(rows * columns), Cell{});
    return state;
}

}  // namespace tolmar::console
