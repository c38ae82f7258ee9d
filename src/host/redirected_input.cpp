/*
 * Buffers redirected input for reading byte by byte, withholding the first bytes until a leading
 * byte-order mark is either complete and skipped or ruled out.
 */
#include "host/redirected_input.h"

#include <algorithm>

namespace tolmar::host {
namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

}  // namespace

void RedirectedInput::add(std::string_view bytes) {
    if (atStart_) {
        bytes_.append(bytes);
        settleStart();
    } else {
        bytes_.assign(bytes);
        next_ = 0;
    }
}

void RedirectedInput::end() { atStart_ = false; }

void RedirectedInput::settleStart() {
    const std::size_t seen = std::min(bytes_.size(), byteOrderMark.size());
    // Only the part of the mark that has arrived is compared: EF BB alone decides nothing, while
    // EF 41 releases both bytes.
    if (std::string_view(bytes_).substr(0, seen) != byteOrderMark.substr(0, seen)) {
        atStart_ = false;
    } else if (seen == byteOrderMark.size()) {
        next_ = seen;
        atStart_ = false;
    }
}

std::uint8_t RedirectedInput::take() {
    const char byte = bytes_[next_++];
    return lineEnd_.loneLf(byte) ? static_cast<std::uint8_t>('\r') : static_cast<std::uint8_t>(byte);
}

}  // namespace tolmar::host
