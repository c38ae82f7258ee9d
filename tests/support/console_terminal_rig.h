#pragma once

// A console on a fake 25 x 80 terminal and a fake keyboard.

#include <gtest/gtest.h>

#include "console/console.h"
#include "support/fake_keyboard.h"
#include "support/fake_terminal.h"

namespace tolmar::testing {

struct ConsoleRig {
    explicit ConsoleRig(KeyList list = {}, int rows = 25, int columns = 80)
        : terminal(rows, columns), keyboard(std::move(list)) {}

    FakeTerminal terminal;
    FakeKeyboard keyboard;
    FakeStreams streams{true, true};
    console::Console console{&terminal, &keyboard, streams};

    std::string modelRow(int row) const { return console.state().rowText(row); }
    // The model and what the terminal was told must show the same.
    void expectTerminalMatchesModel() const {
        for (int row = 1; row <= terminal.rows; ++row) {
            EXPECT_EQ(terminal.rowText(row), modelRow(row)) << "row " << row;
        }
    }
};

inline std::string padded(std::string text, int columns = 80) {
    text.resize(static_cast<std::size_t>(columns), ' ');
    return text;
}

}  // namespace tolmar::testing
