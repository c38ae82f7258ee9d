/*
 * Turns a typed name into a device or a full upper-case DOS path. normaliseFileName looks for a
 * device first, then trims the end, settles the root and, for a relative name, starts the part
 * list with the current directory. takeComponent then adds or removes parts for each typed
 * component, and what remains is joined and measured. Faults leave as exceptions, so a half-built
 * path is never returned.
 */
#include "textfile/file_name.h"

#include <vector>

#include "common/run_error.h"

namespace tolmar::textfile {

namespace {

struct DeviceName {
    const char* name;
    Device device;
};

constexpr DeviceName deviceTable[] = {
    {"KYBD", Device::keyboard}, {"SCRN", Device::screen}, {"CONS", Device::console},
    {"COM1", Device::com1},     {"COM2", Device::com2},   {"LPT1", Device::lpt1},
    {"LPT2", Device::lpt2},     {"LPT3", Device::lpt3},   {"PIPE", Device::pipe},
};

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// The unsigned byte keeps characters from 0x80 up out of the control range, so they are allowed.
bool isForbidden(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) return true;
    switch (c) {
        case '"': case '+': case ',': case ':': case ';': case '<':
        case '=': case '>': case '[': case ']': case '|':
            return true;
        default:
            return false;
    }
}

[[noreturn]] void nameFault() {
    throw RunError(64, Site::normaliseFileName);
}

// The separator is the one in front of the text, kept as typed: a slash stays a slash in the full
// path.
struct Part {
    char separator;
    TextLine text;
};

// Adds one typed component to the path: 8.3 form, dots, and the byte tests.
void takeComponent(std::string_view component, bool last, char separator, std::vector<Part>& parts) {
    // An empty component comes from a doubled or trailing separator, or a bare root. Its empty
    // part keeps that separator in the path: "C:\" stays "C:\".
    if (component.empty()) {
        parts.push_back({separator, {}});
        return;
    }
    if (component.front() == ' ') nameFault();
    if (component.front() == '.') {
        for (char c : component) {
            if (isForbidden(c)) nameFault();
        }
        if (component == ".") return;
        if (component != "..") nameFault();
        if (parts.empty()) nameFault();
        // This can also remove a folder that came from the current directory; going above the root
        // is fault 64.
        parts.pop_back();
        return;
    }
    // "longfilename" becomes "LONGFILE.NAM": the 9th byte opens the extension and the last is
    // dropped. "longfilename.txt" is refused, as its dot then counts as a second one.
    TextLine out;
    std::size_t baseLength = 0;
    std::size_t extensionLength = 0;
    bool inExtension = false;
    for (char c : component) {
        if (isForbidden(c)) nameFault();
        if (last && (c == '*' || c == '?')) nameFault();
        if (c == '.') {
            if (inExtension) nameFault();
            inExtension = true;
            out += '.';
            continue;
        }
        if (!inExtension) {
            if (baseLength < 8) {
                out += upper(c);
                ++baseLength;
                continue;
            }
            // The 9th byte of a base name begins the extension.
            inExtension = true;
            out += '.';
        }
        if (extensionLength < 3) {
            out += upper(c);
            ++extensionLength;
        }
    }
    parts.push_back({separator, std::move(out)});
}

}  // namespace

FileName normaliseFileName(const TextLine& name, host::Drives& drives) {
    if (name.empty()) throw RunError(52, Site::normaliseFileName);

    // The colon is required and what follows it is ignored: "com1:x" is the device, "COM1" a disk
    // name.
    if (name.size() >= 5 && name[4] == ':') {
        for (const DeviceName& entry : deviceTable) {
            bool same = true;
            for (int i = 0; i < 4; ++i) same = same && upper(name[i]) == entry.name[i];
            if (same) return {entry.device, {}};
        }
    }

    std::string_view rest(name);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\0')) rest.remove_suffix(1);

    TextLine root;
    std::vector<Part> parts;
    if (rest.size() >= 2 && isSeparator(rest[0]) && rest[1] == rest[0]) {
        // A network path: nothing is put in front of it. Its second
        // separator goes with the server name below.
        root = TextLine(rest.substr(0, 1));
        rest.remove_prefix(1);
    } else {
        char drive = 0;
        if (rest.size() >= 2 && rest[1] == ':') {
            drive = upper(rest[0]);
            rest.remove_prefix(2);
            // The range is tested first, so that hasDrive is asked only about A to Z.
            if (drive < 'A' || drive > 'Z' || !drives.hasDrive(drive)) throw RunError(68, Site::normaliseFileName);
        } else {
            drive = drives.currentDrive();
        }
        root = {drive, ':'};
        // With the current directory C:\DIR, "C:NAME" becomes "C:\DIR\NAME", while "C:\NAME" takes
        // nothing from it.
        if (rest.empty() || !isSeparator(rest.front())) {
            // The host made these names; they are taken over, not tested.
            for (const std::string& component : drives.currentDirectory(drive)) {
                TextLine text;
                for (char c : component) text += upper(c);
                parts.push_back({'\\', std::move(text)});
            }
        }
    }

    char separator = '\\';
    if (!rest.empty() && isSeparator(rest.front())) {
        separator = rest.front();
        rest.remove_prefix(1);
    }
    // Runs at least once, even with nothing left to read: "C:" alone gives the current directory
    // with a trailing separator.
    for (;;) {
        std::size_t end = 0;
        while (end < rest.size() && !isSeparator(rest[end])) ++end;
        const bool last = end == rest.size();
        takeComponent(rest.substr(0, end), last, separator, parts);
        if (last) break;
        separator = rest[end];
        rest.remove_prefix(end + 1);
    }

    FileName result;
    result.fullPath = std::move(root);
    for (const Part& part : parts) {
        result.fullPath += part.separator;
        result.fullPath += part.text;
    }
    // Dots can leave no parts, as in "C:\DIR\..", which must still name the root "C:\".
    if (parts.empty()) result.fullPath += '\\';
    // Only the finished path is measured, after shortening and dots; exactly 129 bytes still pass.
    if (result.fullPath.size() > maxFullPathLength) nameFault();
    return result;
}

}  // namespace tolmar::textfile
