#include "host/posix/locale_charset.h"

#include <cstdlib>
#include <string_view>

namespace tolmar::host {
namespace {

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

TerminalCharset localeCharset() noexcept { return charsetFromCodeset(codesetOfName(localeName())); }

}  // namespace tolmar::host
