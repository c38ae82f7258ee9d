#include "failure/report.h"

#include <cstdint>

#include "common/error_text.h"

namespace tolmar::failure {
namespace {

void appendHex4(std::string& out, std::uint16_t value) {
    constexpr char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += digits[(value >> shift) & 0xF];
    }
}

}  // namespace

std::string failureReport(const RunError& error) {
    std::string out = "\r\n";
    out += errorText(error.number());
    // The program keeps no line numbers; the report says so where the
    // number would stand.
    out += " in Zeile Keine Zeilennummer in Modul TOLMAR   an Adresse ";
    // The first group would be where the program stands in memory, which
    // means nothing here; the second names the failing operation.
    appendHex4(out, 0);
    out += ':';
    appendHex4(out, static_cast<std::uint16_t>(error.site()));
    out += "\r\n";
    return out;
}

}  // namespace tolmar::failure
