#pragma once

// An output named by a host path, replaced only once the conversion has
// succeeded: its lines go to a new file beside it, which takes its place at
// the end in one step. A run that fails or is ended leaves the old file as
// it was and no new one. A device or a pipe is written where it is.

#include <string>

namespace tolmar::host {
class FileSystem;
}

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
    // the file open under sourceFile, by any name or link (55), and a
    // folder (75).
    void open(FileTable& files, int fileNumber, int sourceFile);
    // Once files has closed the output: the new file takes the target's place.
    void commit();
    // Removes the new file, if there is one; a failure to is dropped.
    void discard() noexcept;

private:
    host::FileSystem& fileSystem_;
    std::string target_;
    std::string created_;  // the new file; empty: none
};

}  // namespace tolmar::textfile
