#pragma once

// The screen as plain lines, for a terminal that knows no escape sequences
// (TERM=dumb): what is written to the screen is sent row after row, each
// row ended with CR LF; a row changed again is sent anew after a CR. Rows
// of blanks alone are not sent, the last row (the key bar) never, and text
// written to a row above the one being shown, or to a row cleared after it
// was sent, starts a new line. The bytes sent are glyphs, CR, LF and BEL
// only.

#include <cstdint>
#include <string>
#include <string_view>

#include "host/terminal_cp437.h"

namespace tolmar::host {

class PlainLines {
public:
    PlainLines(int rows, int columns, TerminalCharset charset);

    void writeRow(int row, int column, std::string_view cp437);
    // The text window moved up by one row.
    void scroll();
    // The cursor stands here: a row's blanks before it are part of the line.
    void place(int row, int column);
    void bell();
    // The bytes to send now.
    std::string take();
    // The end of the run with the cursor on the row: where that is below
    // the line shown, the line is ended, so that what follows starts a row
    // of its own.
    std::string finish(int row);
    // The column the terminal's cursor stands on in its line, once what
    // take() gave is sent: 1 where the line holds nothing yet.
    int column() const { return static_cast<int>(shown_.size()) + 1; }
    // The terminal's line, as take() gave it last, was ended from outside
    // (a stop gave the terminal back): its row is sent again in full on the
    // new line, or where a later row has begun since, that row goes on.
    void lineEnded();
    // The terminal ended its line itself (it shows what is typed on it, and
    // Enter ends it there): its new line, empty, shows the row below.
    void lineEndedByTerminal();

private:
    void settle();
    void startRow(int row);

    int rows_;
    int columns_;
    TerminalCharset charset_;
    int row_ = 1;           // the screen row the terminal's line shows
    std::string cells_;     // that row as written, code page 437
    std::string shown_;     // what the terminal's line shows of it
    bool cleared_ = false;  // the row was cleared after the line was sent
    int cursor_ = 1;        // the cursor's column where it was shown on the row
    std::string out_;
};

}  // namespace tolmar::host
