#pragma once

// The Unix line end in what is read: a LF of its own ends a line as CR
// does; a LF right behind a CR is the second byte of a DOS line end.

namespace tolmar::host {

class UnixLineEnd {
public:
    // Whether byte, read after the bytes given before, is a LF of its own.
    bool loneLf(char byte) {
        const bool lone = byte == '\n' && last_ != '\r';
        last_ = byte;
        return lone;
    }

private:
    char last_ = 0;
};

}  // namespace tolmar::host
