#pragma once

// DOS paths and the host's own names on a Windows host. A folder of the
// current directory may be named with characters that code page 437 lacks
// (and have no 8.3 alias): the DOS path then carries its code page 437 form,
// and the host's own name is kept to open it by.

#include <string>
#include <string_view>
#include <vector>

namespace tolmar::host {

// Code page 437 bytes as the Unicode characters of their glyphs, and back
// (a character code page 437 lacks becomes '?').
std::wstring wideFromCp437(std::string_view bytes);
std::string cp437FromWide(std::wstring_view wide);

// A host name carried above the backend: UTF-8 of the system's UTF-16.
std::string utf8FromWide(std::wstring_view wide);
std::wstring wideFromUtf8(std::string_view utf8);

// The current directory of one drive: its components as the DOS path
// carries them and as the host names them.
struct CurrentFolder {
    std::vector<std::string> dosComponents;
    std::vector<std::wstring> hostComponents;
};

// The folder from its full host path ("X:\dir\dir", short form where the
// volume keeps one).
CurrentFolder currentFolderOf(std::wstring_view hostPath);

// The host's name for a DOS full path ("X:\DIR\NAME.EXT", upper case, either
// separator): the leading components that are those of the drive's current
// folder (a-z in either case) take the host's names, the rest their
// Unicode characters.
std::wstring hostPathOf(std::string_view dosPath, const CurrentFolder& folder);

}  // namespace tolmar::host
