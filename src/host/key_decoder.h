#pragma once

// Turns the bytes a terminal sends into keys. A pure function, so that every
// terminal's forms can be tested and the decoder fuzzed.
//
// Recognised forms (ESC = 0x1B):
//   arrows      ESC [ A-D, ESC O A-D; with Ctrl ESC [ 1;5 C/D (xterm),
//               ESC O c/d (rxvt); other modifiers give "other"
//   Home/End    ESC [ H/F, ESC O H/F, ESC [ 1~/4~ (Linux console, VT220),
//               ESC [ 7~/8~ (rxvt); with Ctrl ESC [ 1;5 H/F, ESC [ 7^/8^
//   Ins Del     ESC [ 2~, ESC [ 3~
//   PgUp PgDn   ESC [ 5~, ESC [ 6~ (Ctrl-PgDn: ESC [ 6;5~, ESC [ 6^)
//   F1-F12      ESC O P-S, ESC [ [ A-E (Linux console), ESC [ 11~-15~,
//               17~-21~, 23~, 24~; modified F-keys give "other"
//   Shift-Tab   ESC [ Z (other)
//   keypad      ESC O M is Enter; ESC O j-y the keypad characters
//   Ctrl-Break  ESC [ P where TERM names the Linux console, which sends it
//               for Pause/Break; terminals without such a key have Ctrl-C
//               for it
//   st          with the keypad in numeric mode, under whatever TERM it is
//               given: Del ESC [ P (except on the Linux console), Ins
//               ESC [ 4 h, Ctrl-End ESC [ J, Ctrl-Del ESC [ M (other)
//   Backspace   0x7F (0x08 comes as the control byte 8, which means the same)
//   Alt+key     ESC followed by the key's bytes (other)
//   Esc         ESC with nothing after it once the short wait has passed
//   characters  ASCII as it is; UTF-8 (or the single bytes of ISO-8859-1
//               or -15) mapped to code page 437, a character that code
//               page 437 lacks giving "other" (the bell)
//
// Dropped, as nothing typed: what a terminal sends on its own, for modes
// another program left on or for a request answered late:
//   mouse       X10 ESC [ M and three bytes that came with it (ESC [ M
//               alone is st's Ctrl-Del: its report is never waited for);
//               SGR ESC [ < ... M or m; urxvt ESC [ b ; x ; y M
//   paste       the bracketed-paste markers ESC [ 200 ~ and ESC [ 201 ~
//   replies     DCS ESC P digit ... ESC \ (the cursor form); CSI with a
//               private marker < = > ? (the device attributes)

#include <cstddef>
#include <optional>
#include <string_view>

#include "host/keyboard_interface.h"
#include "host/terminal_cp437.h"

namespace tolmar::host {

struct DecodedKey {
    Key key;
    std::size_t consumed = 0;  // bytes taken from the front of the input
    bool dropped = false;      // a report of the terminal's, no key at all
};

// What differs from one terminal to the next.
struct KeyForms {
    TerminalCharset charset = TerminalCharset::utf8;
    bool linuxConsole = false;  // ESC [ P is Pause there, Delete (st's) elsewhere
};

// Whether TERM names the Linux console ("linux", "linux-16color", ...).
bool termIsLinuxConsole(std::string_view term);

// Decodes the key at the front of bytes. Returns nullopt when more bytes are
// needed to tell the key; with complete set (no more bytes came within the
// short wait) it always decodes a key from non-empty input.
std::optional<DecodedKey> decodeKey(std::string_view bytes, bool complete, const KeyForms& forms = {});

}  // namespace tolmar::host
