#pragma once

// A terminal that keeps its cells and records what it was told, and
// standard streams fed from a string.

#include <optional>
#include <string>
#include <vector>

#include "host/terminal_interface.h"

namespace tolmar::testing {

class FakeTerminal final : public host::Terminal {
public:
    FakeTerminal(int rows = 25, int columns = 80);

    host::TerminalSize size() const override { return {rows, columns}; }
    void writeRow(int row, int column, std::string_view cp437) override;
    void scrollTextWindow() override;
    void showCursor(int row, int column, host::CursorShape shape) override;
    void hideCursor() override { cursorVisible = false; }
    void bell() override { ++bells; }
    void flush() override { ++flushes; }
    void restore(int row, int column) override;

    std::string rowText(int row) const { return grid[static_cast<std::size_t>(row - 1)]; }
    // Back to the state of a new terminal, every cell holding blank, so that
    // one terminal serves input after input (the fuzz targets keep one).
    void reset(char blank = '.');

    int rows;
    int columns;
    std::vector<std::string> grid;  // bytes as drawn, row by row
    int writes = 0;                 // writeRow calls
    int scrolls = 0;
    int bells = 0;
    int flushes = 0;
    bool cursorVisible = false;
    host::CursorShape shape = host::CursorShape::terminalDefault;
    int cursorRow = 0;
    int cursorColumn = 0;
    std::vector<host::CursorShape> shapesShown;  // the shape at each wait
    bool restored = false;
};

class FakeStreams final : public host::StandardStreams {
public:
    FakeStreams(bool inputTerminal, bool outputTerminal, std::string input = {})
        : inputTerminal_(inputTerminal), outputTerminal_(outputTerminal), input_(std::move(input)) {}

    bool inputIsTerminal() const override { return inputTerminal_; }
    bool outputIsTerminal() const override { return outputTerminal_; }
    std::optional<std::uint8_t> readInputByte() override;
    bool inputWaiting() override { return next_ < input_.size(); }
    void writeOutput(std::string_view bytes) override { output.append(bytes); }

    std::string output;

private:
    bool inputTerminal_;
    bool outputTerminal_;
    std::string input_;
    std::size_t next_ = 0;
};

}  // namespace tolmar::testing
