#pragma once

// The table of open files and the operations on it. Every failure is raised
// as a RunError with its number; nothing here reports or retries.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/run_error.h"
#include "common/text_line.h"
#include "textfile/open_file.h"

namespace tolmar::host {
class FileSystem;
class Keyboard;
struct OpenedFile;
}

namespace tolmar::textfile {

class FileTable {
public:
    // "KYBD:" reads keyboard, whose keys are not shown; keyboard may be
    // null, and "KYBD:" then reads as at the end of its data.
    explicit FileTable(host::FileSystem& fileSystem, host::Keyboard* keyboard = nullptr);
    ~FileTable();
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;

    void openForReading(int fileNumber, const TextLine& name);
    void openForWriting(int fileNumber, const TextLine& name);
    // The next line into a line of the caller's, whose old content goes and
    // whose capacity stays: a loop that reads into one line allocates only
    // when a line is longer than every one before it.
    void readLine(int fileNumber, TextLine& line);
    bool atEndOfData(int fileNumber);
    void writeLine(int fileNumber, std::string_view line);
    // Closes every open file, writing out what is buffered. Raises the first
    // failure met; the entries not yet taken stay open for a later call.
    void closeAll();

    // Files named by host paths, as the command line names them, not by DOS
    // names. A disk file opened so for writing is never cut: it is new, or a
    // stream that keeps what went to it before.
    void openHostFileForReading(int fileNumber, const std::string& hostPath);
    void openStandardStream(int fileNumber, host::StandardStream stream);
    // A file the host opened for writing for the caller (a new file beside
    // the output it is to replace); given back to the host where it cannot
    // be taken.
    void adoptForWriting(int fileNumber, const host::OpenedFile& opened);
    // The host file open under fileNumber; unknown for a device of the device table.
    host::FileIdentity identityOf(int fileNumber) const;
    // Whether a line read from it held a LF (its lines end in LF alone).
    bool readLfInLine(int fileNumber) const;

    bool isOpen(int fileNumber) const;
    int openCount() const;

    // The source and the output of the conversion's loop as open files, for
    // taking the lines of a block where they stand; none where either is no
    // disk file open in its mode. An output that the medium filled leaves
    // the table when this goes.
    class BlockFiles {
    public:
        BlockFiles(FileTable& table, int sourceFile, int outputFile);
        ~BlockFiles();
        BlockFiles(const BlockFiles&) = delete;
        BlockFiles& operator=(const BlockFiles&) = delete;
        // Both files, while the lines of the source's block read may be taken.
        bool usable() const { return source_ != nullptr && source_->givesBlockLines() && output_->takesBlockLines(); }
        OpenFile& source() { return *source_; }
        OpenFile& output() { return *output_; }

    private:
        FileTable& table_;
        int outputFile_;
        OpenFile* source_ = nullptr;
        OpenFile* output_ = nullptr;
    };

private:
    struct Entry;  // an open file and what the table knows of it: defined in file_table.cpp

    Entry& entryFor(int fileNumber, Site site);
    std::unique_ptr<Entry> makeEntry(FileMode mode, Site site);
    void requireFree(int fileNumber, Site site) const;
    // Takes a file the host opened under a host path into the table.
    void takeHostFile(int fileNumber, FileMode mode, const host::OpenedFile& opened, Site site);
    void refuseSameHostFile(const host::OpenedFile& opened, FileMode mode, Site site) const;
    host::OpenedFile openOutput(const TextLine& fullPath, Site site);
    void closeOne(int fileNumber);

    host::FileSystem& fileSystem_;
    host::Keyboard* keyboard_;
    std::array<std::unique_ptr<Entry>, 256> entries_;
};

}  // namespace tolmar::textfile
