/*
 * Finds a directory entry for a component in one pass, folding the entries' ASCII letters but
 * never the component's.
 */
#include "host/file_name_match.h"

namespace tolmar::host {

std::string upperCaseAscii(std::string_view name) {
    std::string result(name);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

std::optional<std::string> pickEntry(std::string_view component,
                                     const std::vector<std::string>& entries) {
    const std::string* best = nullptr;
    for (const std::string& entry : entries) {
        if (entry == component) return entry;
        // A component holding a-z can therefore match only by exact spelling.
        if (entry.size() != component.size() || upperCaseAscii(entry) != component) continue;
        // Makes the listing order irrelevant: for README, "Readme" beats "readme".
        if (best == nullptr || entry < *best) best = &entry;
    }
    if (best == nullptr) return std::nullopt;
    return *best;
}

}  // namespace tolmar::host
