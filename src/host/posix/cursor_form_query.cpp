// Escape sequences sent and decoded (ESC = 0x1B, CSI = ESC [, DCS = ESC P,
// ST = ESC \):
//   DCS $ q SP q ST          DECRQSS: which DECSCUSR cursor form is set
//   CSI c                    DA: the device attributes, asked as a marker
//                            that comes back after every other reply
//   DCS 1 $ r Ps SP q ST     the reply: Ps is the DECSCUSR number (some
//                            terminals send 0 for the flag; any flag with a
//                            number counts)
//   DCS 0 $ r ST             the reply of a terminal that cannot tell
//   CSI ? Ps ; ... c         the reply to DA

#include "host/posix/cursor_form_query.h"

namespace tolmar::host {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The reply to DECRQSS: taken out of bytes, its number into form.
void takeStatusReply(std::string& bytes, std::optional<int>& form) {
    for (std::size_t at = bytes.find("\x1bP"); at != std::string::npos; at = bytes.find("\x1bP", at + 1)) {
        if (at + 5 > bytes.size() || !isDigit(bytes[at + 2]) || bytes.compare(at + 3, 2, "$r") != 0) continue;
        const std::size_t end = bytes.find("\x1b\\", at + 5);
        if (end == std::string::npos) return;  // not all here yet
        const std::string_view body = std::string_view(bytes).substr(at + 5, end - at - 5);
        if (body.size() >= 3 && body.substr(body.size() - 2) == " q") {
            int number = 0;
            bool digits = true;
            for (char c : body.substr(0, body.size() - 2)) {
                digits = digits && isDigit(c) && number < 100;
                if (digits) number = number * 10 + (c - '0');
            }
            if (digits) form = number;
        }
        bytes.erase(at, end + 2 - at);
        return;
    }
}

// The reply to DA: taken out of bytes; true if it was there.
bool takeAttributesReply(std::string& bytes) {
    for (std::size_t at = bytes.find("\x1b[?"); at != std::string::npos; at = bytes.find("\x1b[?", at + 1)) {
        std::size_t i = at + 3;
        while (i < bytes.size() && (isDigit(bytes[i]) || bytes[i] == ';')) ++i;
        if (i < bytes.size() && bytes[i] == 'c') {
            bytes.erase(at, i + 1 - at);
            return true;
        }
    }
    return false;
}

}  // namespace

std::string_view cursorFormQuery() { return "\x1bP$q q\x1b\\\x1b[c"; }

bool takeCursorFormReplies(std::string& bytes, std::optional<int>& form) {
    takeStatusReply(bytes, form);
    return takeAttributesReply(bytes);
}

}  // namespace tolmar::host
