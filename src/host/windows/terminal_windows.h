#pragma once

#include <windows.h>

#include <deque>
#include <string>

#include "host/keyboard_interface.h"
#include "host/redirected_input.h"
#include "host/terminal_interface.h"

namespace tolmar::host {

// The console's screen buffer. Rows and columns are those of its window (the
// part shown), which may be smaller than the buffer; cells are written with
// the console API, never as text the console would interpret.
class WindowsTerminal final : public Terminal {
public:
    // output: a console screen buffer; input: the console input or null.
    // Handles owned are closed at destruction.
    WindowsTerminal(HANDLE output, HANDLE input, bool ownsHandles);
    ~WindowsTerminal() override;
    WindowsTerminal(const WindowsTerminal&) = delete;
    WindowsTerminal& operator=(const WindowsTerminal&) = delete;

    TerminalSize size() const override { return size_; }
    void writeRow(int row, int column, std::string_view cp437) override;
    void scrollTextWindow() override;
    void showCursor(int row, int column, CursorShape shape) override;
    void hideCursor() override;
    void bell() override;
    void flush() override {}
    void restore(int row, int column) override;
    // Puts the modes, the cursor's form and the text attributes back, the
    // cursor left where it stands; once, whichever way the run ends.
    void giveBack();

private:
    COORD cell(int row, int column) const;
    void blankRow(int row);

    HANDLE output_;
    HANDLE input_;
    bool ownsHandles_;
    TerminalSize size_;
    SHORT left_ = 0;
    SHORT top_ = 0;
    CONSOLE_CURSOR_INFO startCursor_{};
    WORD startAttributes_ = 0;
    DWORD startOutputMode_ = 0;
    bool outputModeTaken_ = false;
    DWORD startInputMode_ = 0;
    bool inputModeTaken_ = false;
    bool active_ = true;
};

// Gives the console of the terminal still in use back, as a crash or
// std::terminate ends the process; what the unhandled exception filter and
// the terminate handler of a running terminal call.
void giveConsoleBackAtCrash();

// Key events of the console input, with Ctrl-C and Ctrl-Break that come as
// Ctrl events.
class WindowsKeyboard final : public Keyboard {
public:
    explicit WindowsKeyboard(HANDLE input);
    ~WindowsKeyboard() override;
    WindowsKeyboard(const WindowsKeyboard&) = delete;
    WindowsKeyboard& operator=(const WindowsKeyboard&) = delete;
    std::optional<Key> readKey() override;
    bool keyWaiting() override;
    void discardKeys() override;
    void pause() override;

private:
    // Moves what the console has waiting into keys_; false when none is left
    // to read there.
    bool takeRecords();

    HANDLE input_;
    std::deque<Key> keys_;
    bool ended_ = false;
};

class WindowsStandardStreams final : public StandardStreams {
public:
    WindowsStandardStreams();
    bool inputIsTerminal() const override { return inputIsTerminal_; }
    bool outputIsTerminal() const override { return outputIsTerminal_; }
    std::optional<std::uint8_t> readInputByte() override;
    bool inputWaiting() override { return redirected_.hasByte(); }
    void writeOutput(std::string_view bytes) override;
    // The handles they were opened with, for the terminal where both are the console.
    HANDLE inputHandle() const { return input_; }
    HANDLE outputHandle() const { return output_; }

private:
    HANDLE input_;
    HANDLE output_;
    bool inputIsTerminal_;
    bool outputIsTerminal_;
    RedirectedInput redirected_;
    bool ended_ = false;
};

}  // namespace tolmar::host
