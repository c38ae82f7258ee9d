#pragma once

// The console's screen and the standard streams as the host gives them.
// The console subsystem draws through these interfaces only, so tests can
// put a recording fake in their place.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace tolmar::host {

struct TerminalSize {
    int rows = 25;
    int columns = 80;
};

enum class CursorShape : std::uint8_t {
    underline,        // overwrite mode
    block,            // insert mode
    terminalDefault,  // what the terminal showed before the run
};

// A screen of rows x columns cells; rows 1 to rows - 1 form the text window
// (the only rows that scroll). Rows and columns count from 1.
class Terminal {
public:
    virtual ~Terminal() = default;
    virtual TerminalSize size() const = 0;
    // Draws the bytes as code page 437 glyphs, light grey on black, from
    // (row, column) on; the run lies within that row.
    virtual void writeRow(int row, int column, std::string_view cp437) = 0;
    // Moves rows 2 .. rows - 1 up by one; row rows - 1 becomes blank.
    virtual void scrollTextWindow() = 0;
    virtual void showCursor(int row, int column, CursorShape shape) = 0;
    virtual void hideCursor() = 0;
    virtual void bell() = 0;
    // Sends what is buffered. Called before waiting for a key and before
    // anything goes to standard output by another way.
    virtual void flush() = 0;
    // Puts the terminal back as it was before the run, the cursor left at
    // (row, column) in its start shape. Safe to call more than once.
    virtual void restore(int row, int column) = 0;
    // What draws the whole screen anew, from the console's own record,
    // through this interface. The terminal calls it when the screen it shows
    // may have been changed by another program meanwhile (the run was
    // stopped and continued). Empty: nothing to call.
    virtual void setRedraw(std::function<void()> redraw) { (void)redraw; }
    // Whether the terminal itself shows the line as it is typed and ends it
    // at Enter (Emacs' shell): the answer is then not drawn a second time.
    virtual bool showsTypedLine() const { return false; }
    // Such a terminal has ended the typed line: what it shows next is the
    // row below.
    virtual void typedLineEnded() {}
};

class StandardStreams {
public:
    virtual ~StandardStreams() = default;
    virtual bool inputIsTerminal() const = 0;
    virtual bool outputIsTerminal() const = 0;
    // The next byte of standard input; nullopt at its end.
    virtual std::optional<std::uint8_t> readInputByte() = 0;
    // True when a byte of standard input can be had without waiting.
    virtual bool inputWaiting() = 0;
    // Failures to write are ignored.
    virtual void writeOutput(std::string_view bytes) = 0;
};

}  // namespace tolmar::host
