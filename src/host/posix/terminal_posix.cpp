// The terminal on a POSIX host.
//
// Escape sequences sent (ESC = 0x1B, CSI = ESC [):
//   CSI 0 ; 37 ; 40 m    SGR: light grey on black, at start, for every cell
//                        written or blanked from then on
//   CSI 1 ; n r          DECSTBM: rows 1 to n (= rows - 1) are the scroll
//                        region, so the last row never scrolls
//   CSI r                DECSTBM without rows: whole screen again (at the end)
//   CSI row ; col H      CUP: every run of glyphs starts with one; the
//                        terminal's own cursor is never guessed
//   ESC D                IND at the bottom of the scroll region: scrolls the
//                        text window up by one row
//   CSI ? 25 l / h       DECTCEM: hide the cursor while writing / show it
//   CSI 3 SP q           DECSCUSR blinking underline: overwrite mode
//   CSI 1 SP q           DECSCUSR blinking block: insert mode
//   CSI 0 SP q           DECSCUSR: the terminal's default form (at the end)
//   CSI n SP q           DECSCUSR: the form the terminal had at start, at the
//                        end instead, where it told it (cursor_form_query.cpp)
//   CSI 0 m              SGR reset (at the end)
//   BEL (0x07)           the bell
// Cells are the code page 437 glyphs in the locale's character set only
// (UTF-8, or single bytes of ISO-8859-1/-15 and ASCII stand-ins), so no byte
// of a text ever reaches the terminal as a control, C1 included. Rows
// scrolled in and cleared are written as blanks rather than erased, since not
// every terminal fills erased cells with the current background. A terminal
// that knows no escape sequences (TERM=dumb) gets none of these: see
// plain_lines.h.
// The normal screen is used, not the alternate one, so that what is shown
// last stays visible after the run. After a stop and continue, and after a
// resize (terminals reset the scroll region with it), the colours and the
// scroll region are sent again, the terminal is blanked and the screen is
// drawn anew. The screen keeps the size taken at start: a terminal made
// smaller shows its last rows that fit (the text window's bottom, where the
// dialogue goes on, and the last row) and its first columns.

#include "host/posix/terminal_posix.h"

#include <algorithm>
#include <sys/ioctl.h>
#include <unistd.h>

#include "host/posix/descriptor_io.h"
#include "host/posix/signals_posix.h"
#include "host/posix/waiting.h"
#include "host/terminal_cp437.h"

namespace tolmar::host {
namespace {

TerminalSize querySize(int fd) {
    winsize ws{};
    TerminalSize size;  // 80 x 25 where the terminal tells none
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        size.rows = std::max<int>(ws.ws_row, 2);
        size.columns = ws.ws_col;
    }
    return size;
}

}  // namespace

PosixTerminal::PosixTerminal(int fd, bool ownsFd, TerminalCharset charset, bool plain, bool showsTypedLine)
    : fd_(fd), ownsFd_(ownsFd), charset_(charset), showsTypedLine_(showsTypedLine && plain) {
    enterRawMode(plain);
    size_ = shown_ = querySize(fd);
    if (plain) plain_.emplace(size_.rows, size_.columns, charset);
    takeScreen();
    setResumeHandler([this](ScreenChange change) { resume(change); });
}

PosixTerminal::~PosixTerminal() {
    setResumeHandler({});
    restore(cursorRow_, cursorColumn_);
    if (ownsFd_) ::close(fd_);
}

void PosixTerminal::setStartCursorForm(int form) {
    startCursorForm_ = form;
    setStartCursorFormForSignals(form);
}

bool PosixTerminal::tookEnterAsLf() const {
    return active_ && (original_.c_lflag & ICANON) != 0 && (original_.c_iflag & ICRNL) != 0;
}

// The one place raw mode is entered; restore() is the one place it is left.
// It is the first thing the run does to the terminal, so that keys typed at
// once are keys, Ctrl-C too, and none typed ahead is lost.
void PosixTerminal::enterRawMode(bool plain) {
    if (::tcgetattr(fd_, &original_) != 0) return;
    termios raw = original_;
    // No signals from keys, no echo, no line buffering, no flow control,
    // CR kept as CR, all 8 bits; the output as it is written, since every
    // line end the run sends is CR LF already.
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    watchTerminal(fd_, original_, raw, plain);
    // Keys typed before the run stay waiting: they are read at the question.
    if (::tcsetattr(fd_, TCSANOW, &raw) != 0) return;
    active_ = true;
    setTerminalTaken(true);
}

// The colours, the scroll region and the hidden cursor the run draws with.
void PosixTerminal::takeScreen() {
    if (plain_) return;
    out_ += "\x1b[0;37;40m\x1b[1;";
    out_ += std::to_string(size_.rows - 1 - hiddenRows());
    out_ += "r";
    hideCursor();
}

// Every cell of the terminal blank, those beyond the model's size too.
void PosixTerminal::blankTerminal() {
    const std::string blanks(static_cast<std::size_t>(shown_.columns), ' ');
    for (int row = 1; row <= shown_.rows; ++row) {
        out_ += "\x1b[" + std::to_string(row) + ";1H";
        out_ += blanks;
    }
}

int PosixTerminal::hiddenRows() const { return std::max(0, size_.rows - shown_.rows); }

// Row and column of the model; a row above the terminal's top goes to its top.
void PosixTerminal::moveTo(int row, int column) {
    out_ += "\x1b[";
    out_ += std::to_string(std::max(row - hiddenRows(), 1));
    out_ += ';';
    out_ += std::to_string(std::min(column, shown_.columns));
    out_ += 'H';
    noteCursorAt(row, column);
}

void PosixTerminal::noteCursorAt(int row, int column) {
    cursorRow_ = row;
    cursorColumn_ = column;
    noteCursor(std::max(row - hiddenRows(), 1), std::min(column, shown_.columns));
}

void PosixTerminal::writeRow(int row, int column, std::string_view cp437) {
    if (row < 1 || row > size_.rows || column < 1 || column > size_.columns) return;
    if (plain_) {
        plain_->writeRow(row, column, cp437);
        return;
    }
    if (row <= hiddenRows() || column > shown_.columns) return;  // beyond a terminal made smaller
    moveTo(row, column);
    const std::size_t room = static_cast<std::size_t>(std::min(size_.columns, shown_.columns) - column + 1);
    const std::string_view run = cp437.substr(0, std::min(room, cp437.size()));
    for (char byte : run) appendGlyph(out_, static_cast<std::uint8_t>(byte), charset_);
    noteCursorAt(row, std::min(column + static_cast<int>(run.size()), size_.columns));
    // The last row is only ever drawn whole: blanked, or the key bar.
    if (row == size_.rows) noteLastRow(row - hiddenRows(), run.find_first_not_of(' ') == std::string_view::npos);
}

void PosixTerminal::scrollTextWindow() {
    if (plain_) {
        plain_->scroll();
        return;
    }
    const int bottom = size_.rows - 1;
    moveTo(bottom, 1);
    out_ += "\x1b" "D";
    writeRow(bottom, 1, std::string(static_cast<std::size_t>(size_.columns), ' '));
}

void PosixTerminal::showCursor(int row, int column, CursorShape shape) {
    if (plain_) {
        plain_->place(row, column);
        return;
    }
    moveTo(row, std::min(column, size_.columns));
    if (shape != shape_) {
        switch (shape) {
            case CursorShape::underline: out_ += "\x1b[3 q"; break;
            case CursorShape::block: out_ += "\x1b[1 q"; break;
            case CursorShape::terminalDefault: out_ += "\x1b[0 q"; break;
        }
        shape_ = shape;
    }
    if (!cursorVisible_) {
        out_ += "\x1b[?25h";
        cursorVisible_ = true;
    }
}

void PosixTerminal::typedLineEnded() {
    if (plain_) plain_->lineEndedByTerminal();
}

void PosixTerminal::hideCursor() {
    if (!cursorVisible_ || plain_) return;
    out_ += "\x1b[?25l";
    cursorVisible_ = false;
}

void PosixTerminal::bell() {
    if (plain_) {
        plain_->bell();
        return;
    }
    out_ += '\x07';
}

void PosixTerminal::flush() {
    if (active_ && !resuming_) {
        if (const ScreenChange change = takeScreenChange(); change != ScreenChange::none) {
            resume(change);
            return;
        }
    }
    send();
}

void PosixTerminal::send() {
    if (plain_) {
        out_ += plain_->take();
        noteCursor(1, plain_->column());  // a handler ends a plain line that holds anything
    }
    writeAll(fd_, out_.data(), out_.size());
    out_.clear();
}

// The terminal was given back for a stop and has been taken again, or it
// was resized: another program may have drawn on it, and it may have reset
// its modes. Everything pending is superseded by the screen drawn anew from
// the console's record.
void PosixTerminal::resume(ScreenChange change) {
    if (!active_ || resuming_) return;
    if (plain_) {
        // Plain lines have gone by: only the line the handler ended is sent
        // again, on a line of its own.
        if (change == ScreenChange::takenAfterRowEnded) plain_->lineEnded();
        send();
        return;
    }
    resuming_ = true;
    out_.clear();
    cursorVisible_ = true;  // as the stop left it
    shape_ = CursorShape::terminalDefault;
    shown_ = querySize(fd_);
    takeScreen();
    blankTerminal();
    if (redraw_) redraw_();
    send();
    resuming_ = false;
}

void PosixTerminal::restore(int row, int column) {
    if (!active_) {
        flush();
        return;
    }
    // What is drawn is shown while the replies still due are awaited; a form
    // told by a late one is given back too.
    send();
    if (beforeGivingBack_) beforeGivingBack_();
    if (plain_) {
        out_ += plain_->finish(row);
    } else {
        restoreScreen(row, column);
    }
    send();
    setTerminalTaken(false);
    ::tcsetattr(fd_, TCSADRAIN, &original_);
    active_ = false;
}

void PosixTerminal::restoreScreen(int row, int column) {
    out_ += "\x1b[r\x1b[0m";  // the scroll region reset homes the cursor
    if (startCursorForm_ != 0) {
        out_ += "\x1b[" + std::to_string(startCursorForm_) + " q";
        shape_ = CursorShape::terminalDefault;  // the form it had is the one shown now
    }
    showCursor(std::clamp(row, 1, size_.rows), std::clamp(column, 1, size_.columns), CursorShape::terminalDefault);
}

}  // namespace tolmar::host
