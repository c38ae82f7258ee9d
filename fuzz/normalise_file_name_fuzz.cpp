// normaliseFileName over arbitrary bytes: only RunError may leave it, with
// one of its three numbers; a full path is at most 129 bytes, begins at a
// root, holds no lower-case letter, and normalises to itself (but for
// blanks at its end).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/run_error.h"
#include "fuzz_check.h"
#include "support/one_drive.h"
#include "textfile/file_name.h"

using tolmar::RunError;
using tolmar::TextLine;
using namespace tolmar::textfile;

namespace {

// Working directories as a host may spell them: the root, a plain one, one
// in lower case, and one so deep that little room is left.
constexpr std::string_view workingDirectories[] = {
    "/",
    "/work",
    "/home/ann/scenery",
    "/aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff/gggggggg/hhhhhhhh/iiiiiiii/jjjjjjjj/kkkkkkkk/llll",
};

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// A network path keeps its two leading separators, though a dot component
// right after them may leave them mixed ("//." gives "/\\"). The host has
// no network: opening one is refused, so they are not typed again below.
bool isNetworkPath(const TextLine& path) {
    return path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    tolmar::testing::OneDrive directory(workingDirectories[data[0] % std::size(workingDirectories)]);
    const TextLine name(reinterpret_cast<const char*>(data + 1), size - 1);

    FileName result;
    try {
        result = normaliseFileName(name, directory);
    } catch (const RunError& error) {
        FUZZ_CHECK(error.number() == 52 || error.number() == 64 || error.number() == 68);
        FUZZ_CHECK(error.number() != 52 || name.empty());
        return 0;
    }
    FUZZ_CHECK(!name.empty());

    if (result.device != Device::none) {
        FUZZ_CHECK(name.size() >= 5 && name[4] == ':');
        return 0;
    }
    const TextLine& path = result.fullPath;
    FUZZ_CHECK(path.size() <= maxFullPathLength);
    for (char c : path) FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
    if (isNetworkPath(path)) return 0;
    FUZZ_CHECK(path.size() >= 3 && path[0] == 'C' && path[1] == ':' && isSeparator(path[2]));

    // A full path names the same file when typed again. Only blanks at its
    // end go: a cut extension may end in one ("x.sm cm" gives X.SM and a
    // blank), and blanks at the end of a typed name are removed.
    TextLine retyped = path;
    while (!retyped.empty() && retyped.back() == ' ') retyped.pop_back();
    // A wildcard stays in a component that was not the last as typed, and a
    // dot component after it ("a*\.") makes it the last: typed again, that
    // path is refused, as the rules have it.
    const std::size_t lastSeparator = path.find_last_of("\\/");
    if (path.find_first_of("*?", lastSeparator) != TextLine::npos) return 0;
    FileName again;
    try {
        again = normaliseFileName(path, directory);
    } catch (const RunError&) {
        FUZZ_CHECK(!"a full path was refused when normalised again");
    }
    FUZZ_CHECK(again.device == Device::none && again.fullPath == retyped);
    return 0;
}
