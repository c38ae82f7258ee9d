#pragma once

// Standard input as the answer reads it where it is not the keyboard (an
// answer file, a pipe), the same on every host: a LF of its own ends the
// answer as CR does, so files saved with Unix line ends work; a UTF-8
// byte-order mark at the very start (Notepad's and PowerShell's "UTF-8 with
// BOM") is dropped, so that it does not end up in front of the name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/unix_line_end.h"

namespace tolmar::host {

class RedirectedInput {
public:
    // The bytes read next from the stream; given only once every byte
    // before them has been taken.
    void add(std::string_view bytes);
    // The stream has ended: bytes held back at its start are let go.
    void end();
    // Whether a byte can be taken. The first bytes are held back until it is
    // clear whether they are a byte-order mark.
    bool hasByte() const { return !atStart_ && next_ < bytes_.size(); }
    std::uint8_t take();

private:
    void settleStart();

    std::string bytes_;
    std::size_t next_ = 0;
    bool atStart_ = true;
    UnixLineEnd lineEnd_;
};

}  // namespace tolmar::host
