#include <gtest/gtest.h>

#include <string>

#include "host/plain_lines.h"

namespace tolmar::host {
namespace {

const std::string blankRow(80, ' ');

// A clear as the console draws it: every row blanked.
void clear(PlainLines& lines) {
    for (int row = 1; row <= 25; ++row) lines.writeRow(row, 1, blankRow);
}

TEST(PlainLinesTest, RowsFollowEachOtherWithTheEmptyRowsBetween) {
    PlainLines lines(25, 80, TerminalCharset::utf8);
    clear(lines);
    lines.writeRow(3, 1, "Titel \x84");
    lines.writeRow(5, 1, "Text");
    lines.writeRow(25, 1, "1       2");  // the key bar's row is never sent
    EXPECT_EQ(lines.take(), "\r\n\r\nTitel \xc3\xa4\r\n\r\nText");
    EXPECT_EQ(lines.take(), "");
}

TEST(PlainLinesTest, TheAnswerAsItIsTypedAndEdited) {
    PlainLines lines(25, 80, TerminalCharset::latin1);
    lines.writeRow(1, 1, "Datei ? ");
    lines.place(1, 9);  // the blank before the cursor is part of the line
    EXPECT_EQ(lines.take(), "Datei ? ");
    lines.writeRow(1, 9, "ab\x84");
    lines.place(1, 12);
    lines.bell();
    EXPECT_EQ(lines.take(), "ab\xe4\x07");
    // Backspace at the end: the line again after a CR, a blank over the last byte.
    lines.writeRow(1, 11, " ");
    lines.place(1, 11);
    EXPECT_EQ(lines.take(), "\rDatei ? ab ");
    lines.writeRow(1, 11, "c");
    EXPECT_EQ(lines.take(), "\rDatei ? abc");
    lines.writeRow(2, 1, "Eingabe korrigieren");
    EXPECT_EQ(lines.finish(3), "\r\nEingabe korrigieren\r\n");
}

TEST(PlainLinesTest, ScrollingAndClearingStartNewLines) {
    PlainLines lines(25, 80, TerminalCharset::ascii);
    lines.writeRow(24, 1, "unten \xc9");
    lines.scroll();  // the line shown is on row 23 now
    lines.writeRow(24, 1, blankRow);
    lines.writeRow(24, 1, "neu");
    EXPECT_EQ(lines.take().substr(23 * 2), "unten +\r\nneu");
    // A cleared screen keeps what was sent; its first text starts a line,
    // a row above or the same row.
    clear(lines);
    lines.writeRow(24, 1, "wieder");
    lines.writeRow(7, 1, "FERTIG!");
    EXPECT_EQ(lines.take(), "\r\nwieder\r\nFERTIG!");
    EXPECT_EQ(lines.finish(7), "");
    EXPECT_EQ(lines.finish(8), "\r\n");
}

TEST(PlainLinesTest, ALineEndedFromOutsideIsSentAgainInFull) {
    PlainLines lines(25, 80, TerminalCharset::utf8);
    lines.writeRow(1, 1, "Zeile eins");
    lines.writeRow(2, 1, "Datei ? ab");
    EXPECT_EQ(lines.take(), "Zeile eins\r\nDatei ? ab");
    EXPECT_EQ(lines.column(), 11);
    // Ended with a change still to be sent: the row again in full.
    lines.writeRow(2, 11, "c");
    lines.bell();
    lines.lineEnded();
    EXPECT_EQ(lines.take(), "Datei ? abc");
    // Ended with a later row begun: the line end is given, the later row
    // goes on.
    lines.writeRow(3, 1, "weiter");
    lines.bell();
    lines.writeRow(3, 7, "!");
    lines.lineEnded();
    EXPECT_EQ(lines.take(), "weiter\x07!");
    lines.lineEnded();
    EXPECT_EQ(lines.column(), 1);
    lines.writeRow(3, 8, "?");
    EXPECT_EQ(lines.take(), "weiter!?");
    // A row cleared after it was sent shows nothing again.
    lines.writeRow(3, 1, blankRow);
    lines.lineEnded();
    lines.writeRow(3, 1, "neu");
    EXPECT_EQ(lines.take(), "neu");
}

TEST(PlainLinesTest, ALineEndedByTheTerminalItselfIsUsedAsItStands) {
    // Emacs shows the typed answer and ends its line at Enter: what comes
    // next starts on that new line, a row below with the empty rows
    // between, a row above with no empty line before it.
    for (const int next : {20, 22, 7}) {
        PlainLines lines(25, 80, TerminalCharset::utf8);
        lines.writeRow(18, 1, "Text");
        lines.writeRow(19, 1, "Datei ? ");
        lines.place(19, 9);
        EXPECT_EQ(lines.take().substr(17 * 2), "Text\r\nDatei ? ");
        lines.lineEndedByTerminal();
        lines.writeRow(next, 1, "weiter");
        EXPECT_EQ(lines.take(), std::string(next == 22 ? "\r\n\r\n" : "") + "weiter") << next;
    }
    // On the text window's last row, the line end scrolls: the new line is
    // that row again.
    PlainLines lines(25, 80, TerminalCharset::utf8);
    lines.writeRow(24, 1, "Datei ? ");
    lines.take();
    lines.lineEndedByTerminal();
    lines.scroll();
    lines.writeRow(24, 1, "Eingabe korrigieren");
    EXPECT_EQ(lines.take(), "Eingabe korrigieren");
}

}  // namespace
}  // namespace tolmar::host
