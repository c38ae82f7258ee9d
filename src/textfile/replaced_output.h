#pragma once

// An output named by a host path, replaced only once the conversion has
// succeeded: its lines go to a new file beside it, which takes its place at
// the end in one step. A run that fails or is ended leaves the old file as
// it was and no new one. A device or a pipe is written where it is. While
// it runs, the old file is held as the dialogue holds its output, so that
// no second run writes it meanwhile.

#include <optional>
#include <string>

#include "host/file_system.h"

namespace tolmar::textfile {

class FileTable;

class ReplacedOutput {
public:
    ReplacedOutput(host::FileSystem& fileSystem, std::string target);
    // The new file is removed unless it took the target's place. The file
    // table must have closed it first.
    ~ReplacedOutput() { discard(); }
    ReplacedOutput(const ReplacedOutput&) = delete;
    ReplacedOutput& operator=(const ReplacedOutput&) = delete;

    // Opens the output under fileNumber in files. Refuses a target that is
    // the file open under sourceFile, by any name or link (55), a folder
    // (75), and one that another run is writing (70), before anything is
    // written.
    void open(FileTable& files, int fileNumber, int sourceFile);
    // Once files has closed the output: the new file takes the target's place.
    void commit();
    // Removes the new file, if there is one; a failure to is dropped.
    void discard() noexcept;

private:
    void release() noexcept;

    host::FileSystem& fileSystem_;
    std::optional<host::FileHandle> held_;  // the old file, locked while the run writes
    std::string target_;
    std::string created_;  // the new file; empty: none
};

}  // namespace tolmar::textfile
