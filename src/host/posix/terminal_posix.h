#pragma once

#include <string>
#include <termios.h>

#include "host/terminal_interface.h"

namespace tolmar::host {

// A real terminal reached through a file descriptor.
class PosixTerminal final : public Terminal {
public:
    // fd must be a terminal; it is closed at destruction when owned.
    PosixTerminal(int fd, bool ownsFd);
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

    int fd() const { return fd_; }

private:
    void moveTo(int row, int column);
    void enterRawMode();

    int fd_;
    bool ownsFd_;
    TerminalSize size_;
    termios original_{};
    bool active_ = false;
    bool cursorVisible_ = true;
    CursorShape shape_ = CursorShape::terminalDefault;
    std::string out_;
};

class PosixStandardStreams final : public StandardStreams {
public:
    PosixStandardStreams();
    bool inputIsTerminal() const override { return inputIsTerminal_; }
    bool outputIsTerminal() const override { return outputIsTerminal_; }
    std::optional<std::uint8_t> readInputByte() override;
    bool inputWaiting() override;
    void writeOutput(std::string_view bytes) override;

private:
    bool inputIsTerminal_;
    bool outputIsTerminal_;
    std::string buffer_;
    std::size_t next_ = 0;
    bool ended_ = false;
};

}  // namespace tolmar::host
