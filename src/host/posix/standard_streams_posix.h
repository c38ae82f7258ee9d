/*
 * Reads standard input in chunks into a buffer handed out byte by byte, and writes output in
 * pieces, each after a wait for readiness.
 */
#pragma once

#include "host/redirected_input.h"
#include "host/terminal_interface.h"

namespace tolmar::host {

// Standard input and output through descriptors 0 and 1.
class PosixStandardStreams final : public StandardStreams {
public:
    PosixStandardStreams();
    bool inputIsTerminal() const override { return inputIsTerminal_; }
    bool outputIsTerminal() const override { return outputIsTerminal_; }
    std::optional<std::uint8_t> readInputByte() override;
    // Looks only at bytes already buffered; descriptor 0 is not polled.
    bool inputWaiting() override { return redirected_.hasByte(); }
    void writeOutput(std::string_view bytes) override;

private:
    bool inputIsTerminal_;
    bool outputIsTerminal_;
    RedirectedInput redirected_;
    // Set at end of input or on a read error other than EINTR; descriptor 0 is not read again
    // after it.
    bool ended_ = false;
};

}  // namespace tolmar::host
