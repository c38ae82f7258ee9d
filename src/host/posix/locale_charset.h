#pragma once

// The character set of the terminal, as the user's locale names it.

#include "host/terminal_cp437.h"

namespace tolmar::host {

// The codeset of LC_CTYPE from the environment (LC_ALL, LC_CTYPE, LANG).
// Where the locale is not installed, the codeset its name carries
// ("de_DE.UTF-8"); with none, ascii. The program's locale is "C" again after.
TerminalCharset localeCharset();

// The same without loading the locale, for where memory has run out: what
// localeCharset() found where it ran, else the codeset the locale's name
// carries; allocates nothing.
TerminalCharset localeCharsetWithoutLoading() noexcept;

}  // namespace tolmar::host
