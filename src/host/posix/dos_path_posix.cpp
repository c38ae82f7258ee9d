#include "host/posix/dos_path_posix.h"

#include <algorithm>

namespace tolmar::host {

std::string upperCaseAscii(std::string_view name) {
    std::string result(name);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

std::optional<std::string> pickEntry(std::string_view component, const std::vector<std::string>& entries) {
    const std::string* best = nullptr;
    for (const std::string& entry : entries) {
        if (entry == component) return entry;
        if (entry.size() != component.size() || upperCaseAscii(entry) != component) continue;
        if (best == nullptr || entry < *best) best = &entry;
    }
    if (best == nullptr) return std::nullopt;
    return *best;
}

std::vector<std::string> hostComponents(std::string_view hostPath) {
    std::vector<std::string> components;
    while (!hostPath.empty()) {
        const std::size_t slash = hostPath.find('/');
        const std::string_view component = hostPath.substr(0, slash);
        if (!component.empty()) components.emplace_back(component);
        if (slash == std::string_view::npos) break;
        hostPath.remove_prefix(slash + 1);
    }
    return components;
}

bool isNetworkPath(std::string_view fullPath) {
    return fullPath.size() >= 2 && (fullPath[0] == '\\' || fullPath[0] == '/') && fullPath[1] == fullPath[0];
}

std::vector<std::string> componentsBelowRoot(std::string_view fullPath, std::string_view workingDirectory) {
    std::vector<std::string> components;
    std::string_view rest = fullPath.substr(std::min<std::size_t>(fullPath.size(), 2));  // the drive
    std::string current;
    bool any = false;
    for (char c : rest) {
        if (c == '\\' || c == '/') {
            if (!current.empty()) components.push_back(std::move(current));
            current.clear();
            any = true;
        } else {
            current += c;
        }
    }
    if (!current.empty()) {
        components.push_back(std::move(current));
    } else if (any && !components.empty()) {
        components.emplace_back();
    }

    std::size_t index = 0;
    for (std::string& hostName : hostComponents(workingDirectory)) {
        if (index == components.size() || upperCaseAscii(hostName) != components[index]) break;
        components[index++] = std::move(hostName);
    }
    return components;
}

}  // namespace tolmar::host
