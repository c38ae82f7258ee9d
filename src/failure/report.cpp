#include "failure/report.h"

#include <cstdint>

#include "common/error_text.h"

namespace tolmar::failure {
namespace {

class Builder {
public:
    explicit Builder(ReportBuffer& buffer) : buffer_(buffer) {}
    void add(std::string_view text) {
        for (const char c : text) {
            if (length_ < buffer_.size()) buffer_[length_++] = c;
        }
    }
    void addHex4(std::uint16_t value) {
        constexpr char digits[] = "0123456789ABCDEF";
        for (int shift = 12; shift >= 0; shift -= 4) add(std::string_view(&digits[(value >> shift) & 0xF], 1));
    }
    std::string_view text() const { return {buffer_.data(), length_}; }

private:
    ReportBuffer& buffer_;
    std::size_t length_ = 0;
};

}  // namespace

std::string_view failureReport(const RunError& error, ReportBuffer& buffer) {
    Builder out(buffer);
    out.add("\r\n");
    out.add(errorText(error.number()));
    // The program keeps no line numbers; the report says so where the
    // number would stand.
    out.add(" in Zeile Keine Zeilennummer in Modul TOLMAR   an Adresse ");
    // The first group would be where the program stands in memory, which
    // means nothing here; the second names the failing operation.
    out.addHex4(0);
    out.add(":");
    out.addHex4(static_cast<std::uint16_t>(error.site()));
    out.add("\r\n");
    return out.text();
}

std::string failureReport(const RunError& error) {
    ReportBuffer buffer;
    return std::string(failureReport(error, buffer));
}

}  // namespace tolmar::failure
