/*
 * Hands out standard input byte by byte from a block buffer, and waits for the descriptor before
 * each read or write.
 */
#pragma once

#include <cstddef>
#include <string>

#include "host/posix/unix_line_end.h"
#include "host/terminal_interface.h"

namespace tolmar::host {

// Standard input and output through descriptors 0 and 1.
class PosixStandardStreams final : public StandardStreams {
public:
    PosixStandardStreams();
    bool inputIsTerminal() const override { return inputIsTerminal_; }
    bool outputIsTerminal() const override { return outputIsTerminal_; }
    std::optional<std::uint8_t> readInputByte() override;
    // Tells only of bytes already in buffer_; the descriptor itself is not polled.
    bool inputWaiting() override;
    void writeOutput(std::string_view bytes) override;

private:
    bool inputIsTerminal_;
    bool outputIsTerminal_;
    std::string buffer_;
    std::size_t next_ = 0;
    // Set at end of input or by a read error other than EINTR, and never cleared.
    bool ended_ = false;
    UnixLineEnd lineEnd_;
};

}  // namespace tolmar::host
