#include "host/host_files.h"
#include "host/windows/windows_file_system.h"
#include "host/windows/windows_paths.h"

// The C runtime's own split of the UTF-16 command line, by the rules argv
// was split by (msvcrt.dll has it; the headers do not declare it).
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int expandWildcards,
                              int* startInfo);

namespace tolmar::host {

std::unique_ptr<FileSystem> openHostFileSystem() {
    // No message box of the system for a drive without a medium: the open
    // fails, and the run reports it.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    return std::make_unique<WindowsFileSystem>();
}

std::vector<std::string> programArguments(int argc, const char* const argv[]) {
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    int startInfo = 0;
    std::vector<std::string> arguments;
    if (__wgetmainargs(&count, &wide, &environment, 0, &startInfo) == 0 && wide != nullptr) {
        for (int i = 1; i < count; ++i) arguments.push_back(utf8FromWide(wide[i]));
        return arguments;
    }
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

}  // namespace tolmar::host
