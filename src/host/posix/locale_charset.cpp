#include "host/posix/locale_charset.h"

#include <clocale>
#include <cstdlib>
#include <langinfo.h>
#include <string_view>

namespace tolmar::host {
namespace {

// What localeCharset() found, once it ran.
bool charsetFound = false;
TerminalCharset foundCharset = TerminalCharset::ascii;

// The locale name that decides LC_CTYPE, as setlocale(LC_CTYPE, "") reads it.
std::string_view localeName() noexcept {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

// "de_DE.ISO-8859-1@euro" carries "ISO-8859-1".
std::string_view codesetOfName(std::string_view name) noexcept {
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view rest = name.substr(dot + 1);
    return rest.substr(0, rest.find('@'));
}

}  // namespace

TerminalCharset localeCharset() {
    // The user's locale only while its codeset is read: the run keeps "C".
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        foundCharset = charsetFromCodeset(::nl_langinfo(CODESET));
        std::setlocale(LC_CTYPE, "C");
    } else {
        foundCharset = charsetFromCodeset(codesetOfName(localeName()));
    }
    charsetFound = true;
    return foundCharset;
}

TerminalCharset localeCharsetWithoutLoading() noexcept {
    // Loading a locale allocates.
    return charsetFound ? foundCharset : charsetFromCodeset(codesetOfName(localeName()));
}

}  // namespace tolmar::host
