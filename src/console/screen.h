#pragma once

// The writing rules of the screen: a byte at the cursor, wrap pending, the
// line end and the scrolling of the text window. The model in ConsoleState
// is changed first; the terminal, where there is one, is told the same.

#include <string>
#include <string_view>

#include "console/console_state.h"
#include "host/terminal_interface.h"

namespace tolmar::console {

class Screen {
public:
    Screen(ConsoleState& state, host::Terminal* terminal) : state_(state), terminal_(terminal) {}

    // Draws the byte's glyph at the cursor (every byte is a glyph here).
    void putByte(std::uint8_t byte);
    void putBytes(std::string_view bytes);
    // Bytes as standard output shows them: BEL rings, HT goes to the next
    // tab stop, CR to column 1, LF to the next row; the rest are glyphs.
    void putOutputBytes(std::string_view bytes);
    void lineEnd();
    void clear();
    void setKeyBar(bool shown);
    // Moves the model's cursor; nothing is drawn. Row may lie above row 1
    // while an answer that began there is still being rewritten.
    void setCursor(int row, int column);
    void bell();
    // Sends the run of glyphs not yet drawn.
    void flushRun();
    // The terminal's cursor shown on the model's cursor, or hidden.
    void showCursor(CursorForm form);
    void hideCursor();
    // Draws every cell and the cursor anew from the model, on a terminal
    // whose screen another program may have changed.
    void redraw();

    ConsoleState& state() { return state_; }
    // Counts the scrolls of the text window, so that a caller can follow
    // text it wrote as it moves up.
    long scrollCount() const { return scrolls_; }

private:
    void scroll();
    void drawRow(int row, std::string_view bytes);
    void sendCursor();

    ConsoleState& state_;
    host::Terminal* terminal_;
    int runRow_ = 0;
    int runColumn_ = 0;
    std::string run_;
    long scrolls_ = 0;
};

// The key bar's row: the numbers 1 to 10, each in a field of 8 columns.
std::string keyBarText(int columns);

}  // namespace tolmar::console
