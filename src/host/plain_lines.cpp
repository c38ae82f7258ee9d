#include "host/plain_lines.h"

#include <algorithm>
#include <utility>

namespace tolmar::host {

PlainLines::PlainLines(int rows, int columns, TerminalCharset charset)
    : rows_(rows), columns_(columns), charset_(charset), cells_(static_cast<std::size_t>(columns), ' ') {}

void PlainLines::startRow(int row) {
    settle();
    // A row below follows with an empty line for each row between; a row
    // above can only start a new line, where the line holds anything.
    const int lineEnds = row > row_ && !cleared_ ? row - row_ : shown_.empty() ? 0 : 1;
    for (int i = 0; i < lineEnds; ++i) out_ += "\r\n";
    row_ = row;
    cleared_ = false;
    cells_.assign(static_cast<std::size_t>(columns_), ' ');
    shown_.clear();
    cursor_ = 1;
}

void PlainLines::writeRow(int row, int column, std::string_view cp437) {
    if (row < 1 || row >= rows_ || column < 1 || column > columns_) return;
    const std::size_t room = static_cast<std::size_t>(columns_ - column + 1);
    cp437 = cp437.substr(0, std::min(room, cp437.size()));
    const bool blank = cp437.find_first_not_of(' ') == std::string_view::npos;
    if (blank && column == 1 && cp437.size() == static_cast<std::size_t>(columns_)) {
        // The row cleared: what the line shows stays, and the next text
        // starts a line of its own.
        if (row == row_ && !shown_.empty()) {
            settle();
            cleared_ = true;
        }
        return;
    }
    if (row != row_ || cleared_) {
        if (blank) return;
        startRow(row);
    }
    cells_.replace(static_cast<std::size_t>(column - 1), cp437.size(), cp437);
}

void PlainLines::scroll() { --row_; }

void PlainLines::place(int row, int column) {
    if (row == row_) cursor_ = std::clamp(column, 1, columns_ + 1);
}

void PlainLines::bell() {
    settle();
    out_ += '\x07';
}

void PlainLines::settle() {
    const std::size_t text = cells_.find_last_not_of(' ') + 1;  // npos + 1 is 0
    std::string line = cells_.substr(0, std::max(text, static_cast<std::size_t>(cursor_ - 1)));
    // Blanks over what the line no longer holds.
    if (line.size() < shown_.size()) line.resize(shown_.size(), ' ');
    std::size_t same = 0;
    while (same < shown_.size() && line[same] == shown_[same]) ++same;
    if (same < shown_.size()) {
        out_ += '\r';  // changed before its end: the line again from its start
        same = 0;
    }
    for (std::size_t i = same; i < line.size(); ++i) appendGlyph(out_, static_cast<std::uint8_t>(line[i]), charset_);
    shown_ = std::move(line);
}

std::string PlainLines::take() {
    settle();
    return std::exchange(out_, {});
}

void PlainLines::lineEnded() {
    // What is still to be sent up to the line's own end is superseded:
    // the end has been given.
    const std::size_t lineEnd = out_.find('\n');
    if (lineEnd != std::string::npos) {
        out_.erase(0, lineEnd + 1);
        return;
    }
    // The row of the line: sent again in full.
    out_.clear();
    shown_.clear();
    if (cleared_) {
        // Nothing of the cleared row is shown again.
        cleared_ = false;
        cells_.assign(static_cast<std::size_t>(columns_), ' ');
        cursor_ = 1;
    }
}

void PlainLines::lineEndedByTerminal() {
    settle();
    ++row_;
    cleared_ = false;
    cells_.assign(static_cast<std::size_t>(columns_), ' ');
    shown_.clear();
    cursor_ = 1;
}

std::string PlainLines::finish(int row) {
    settle();
    if (row > row_) out_ += "\r\n";
    return std::exchange(out_, {});
}

}  // namespace tolmar::host
