#pragma once

#include <functional>
#include <optional>
#include <string>
#include <termios.h>

#include "host/plain_lines.h"
#include "host/posix/signals_posix.h"
#include "host/terminal_cp437.h"
#include "host/terminal_interface.h"

namespace tolmar::host {

// A real terminal reached through a file descriptor.
class PosixTerminal final : public Terminal {
public:
    // fd must be a terminal; it is closed at destruction when owned. The
    // glyphs go out in charset; plain: the terminal knows no escape
    // sequences, and the screen is sent as plain lines; showsTypedLine: it
    // also shows the lines typed on it itself (see Terminal).
    PosixTerminal(int fd, bool ownsFd, TerminalCharset charset, bool plain, bool showsTypedLine = false);
    ~PosixTerminal() override;
    PosixTerminal(const PosixTerminal&) = delete;
    PosixTerminal& operator=(const PosixTerminal&) = delete;

    TerminalSize size() const override { return size_; }
    void writeRow(int row, int column, std::string_view cp437) override;
    void scrollTextWindow() override;
    void showCursor(int row, int column, CursorShape shape) override;
    void hideCursor() override;
    void bell() override;
    void flush() override;
    void restore(int row, int column) override;
    void setRedraw(std::function<void()> redraw) override { redraw_ = std::move(redraw); }
    bool showsTypedLine() const override { return showsTypedLine_; }
    void typedLineEnded() override;

    // Whether the run took the terminal from line mode with Enter made LF.
    bool tookEnterAsLf() const;
    // The cursor form (a DECSCUSR number) the terminal showed at start, as
    // it told it; given back at the end instead of its default form.
    void setStartCursorForm(int form);
    // What reads the terminal's replies still due before it is given back.
    void setBeforeGivingBack(std::function<void()> drain) { beforeGivingBack_ = std::move(drain); }

private:
    // Rows of the model above the terminal's top, where the terminal is
    // smaller than the model: it shows the model's last rows that fit.
    int hiddenRows() const;
    void moveTo(int row, int column);
    void noteCursorAt(int row, int column);
    void enterRawMode(bool plain);
    void takeScreen();
    void restoreScreen(int row, int column);
    void blankTerminal();
    void send();
    void resume(ScreenChange change);

    int fd_;
    bool ownsFd_;
    TerminalSize size_;   // taken at start: the model's size for the whole run
    TerminalSize shown_;  // the terminal's own, as it is now
    termios original_{};
    bool active_ = false;
    bool cursorVisible_ = true;
    CursorShape shape_ = CursorShape::terminalDefault;
    // Where the cursor was last sent; the terminal is left there.
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    std::string out_;
    std::function<void()> redraw_;
    std::function<void()> beforeGivingBack_;
    bool resuming_ = false;
    int startCursorForm_ = 0;
    TerminalCharset charset_;
    std::optional<PlainLines> plain_;
    bool showsTypedLine_;
};

}  // namespace tolmar::host
