#pragma once

// The character set of the terminal, as the user's locale names it.

#include "host/terminal_cp437.h"

namespace tolmar::host {

// The codeset that the name of the LC_CTYPE locale carries, from the
// environment as setlocale(LC_CTYPE, "") would read it (LC_ALL, LC_CTYPE,
// LANG): "de_DE.UTF-8" is UTF-8; a name without one ("C", "de_DE") counts
// as ascii. The locale itself is not loaded (its archive, aliases and
// character set modules cost a start some 0.13 ms and 0.4 MB), and nothing
// is allocated.
TerminalCharset localeCharset() noexcept;

}  // namespace tolmar::host
