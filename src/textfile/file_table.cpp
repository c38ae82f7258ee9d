#include "textfile/file_table.h"

#include <algorithm>
#include <new>

#include "host/file_system.h"
#include "textfile/file_errors.h"
#include "textfile/file_name.h"

namespace tolmar::textfile {

namespace {

constexpr int lowestFileNumber = 1;
constexpr int highestFileNumber = 255;

bool validNumber(int fileNumber) {
    return fileNumber >= lowestFileNumber && fileNumber <= highestFileNumber;
}

}  // namespace

struct FileTable::Entry {
    Entry(host::FileSystem& fileSystem, host::Keyboard* keyboard, FileMode mode) : file(fileSystem, keyboard, mode) {}

    // A file the host opened under a disk name (none for a host path).
    void adopt(const host::OpenedFile& opened, TextLine path, bool cutFirst = true) {
        file.takeHandle(opened.handle, opened.characterDevice ? FileKind::hostDevice : FileKind::disk, cutFirst);
        fullPath = std::move(path);
        identity = opened.identity;
    }

    OpenFile file;
    // Empty for a device of the device table, which has no disk name.
    TextLine fullPath;
    host::FileIdentity identity;  // of a disk file
};

namespace {

// A handle the host has just opened, given back unless the table keeps it:
// a refused open leaves nothing open. A failure to give it back is dropped,
// as the refusal is the failure to report.
class Opening {
public:
    Opening(host::FileSystem& fileSystem, const host::OpenedFile& opened) : fileSystem_(fileSystem), opened_(opened) {}
    ~Opening() {
        if (kept_) return;
        try {
            fileSystem_.close(opened_.handle);
        } catch (const host::FileError&) {
        }
    }
    Opening(const Opening&) = delete;
    Opening& operator=(const Opening&) = delete;
    const host::OpenedFile& opened() const { return opened_; }
    const host::OpenedFile& keep() {
        kept_ = true;
        return opened_;
    }

private:
    host::FileSystem& fileSystem_;
    host::OpenedFile opened_;
    bool kept_ = false;
};

}  // namespace

FileTable::FileTable(host::FileSystem& fileSystem, host::Keyboard* keyboard)
    : fileSystem_(fileSystem), keyboard_(keyboard) {}

FileTable::~FileTable() {
    for (int number = lowestFileNumber; number <= highestFileNumber; ++number) {
        if (!entries_[number]) continue;
        try {
            closeOne(number);
        } catch (...) {
            // Nothing can be reported from here; the entry is gone either way.
        }
    }
}

bool FileTable::isOpen(int fileNumber) const {
    return validNumber(fileNumber) && entries_[fileNumber] != nullptr;
}

int FileTable::openCount() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [](const auto& entry) { return entry != nullptr; }));
}

FileTable::Entry& FileTable::entryFor(int fileNumber, Site site) {
    if (!isOpen(fileNumber)) throw RunError(52, site);
    return *entries_[fileNumber];
}

// The same host file under another name (a link, another spelling) must not
// be open for writing while it is read, nor opened for writing while it is
// open at all: it would be cut to length 0 while it is read.
void FileTable::refuseSameHostFile(const host::OpenedFile& opened, FileMode mode, Site site) const {
    if (opened.characterDevice) return;
    for (const auto& other : entries_) {
        // Only a disk file's content can be destroyed by the mix-up.
        if (!other || other->file.kind() != FileKind::disk || other->identity != opened.identity) continue;
        if (mode == FileMode::reading && other->file.mode() != FileMode::writing) continue;
        throw RunError(55, site);
    }
}

void FileTable::openForReading(int fileNumber, const TextLine& name) {
    const Site site = Site::openForReading;
    if (!validNumber(fileNumber)) throw RunError(52, site);
    FileName fileName =
        callHost(FileOperation::openRead, site, [&] { return normaliseFileName(name, fileSystem_); });
    if (entries_[fileNumber]) throw RunError(55, site);

    std::unique_ptr<Entry> entry = makeEntry(FileMode::reading, site);

    switch (fileName.device) {
        case Device::keyboard:
            entries_[fileNumber] = std::move(entry);
            return;
        case Device::screen:
        case Device::console:
        case Device::lpt1:
        case Device::lpt2:
        case Device::lpt3:
            throw RunError(54, site);
        case Device::pipe:
            throw RunError(80, site);
        case Device::com1:
        case Device::com2: {
            const host::OpenedFile opened = callHost(FileOperation::openRead, site, [&] {
                return fileSystem_.openSerialPort(fileName.device == Device::com1 ? 1 : 2);
            });
            entry->file.takeHandle(opened.handle, FileKind::hostDevice);
            entries_[fileNumber] = std::move(entry);
            return;
        }
        case Device::none:
            break;
    }

    for (const auto& other : entries_) {
        if (other && other->file.mode() == FileMode::writing && other->fullPath == fileName.fullPath)
            throw RunError(55, site);
    }
    const host::Resolution found =
        callHost(FileOperation::openRead, site, [&] { return fileSystem_.find(fileName.fullPath); });
    if (!found.exists) throw RunError(53, site);
    Opening opening(fileSystem_,
                    callHost(FileOperation::openRead, site, [&] { return fileSystem_.openRead(found.hostPath); }));
    refuseSameHostFile(opening.opened(), FileMode::reading, site);
    entry->adopt(opening.keep(), std::move(fileName.fullPath));
    entries_[fileNumber] = std::move(entry);
}

// Where no file was found one is made, in one step with its opening, so that
// nothing that appears meanwhile is followed: a file or link that came first
// is looked up again and opened as one that was there.
host::OpenedFile FileTable::openOutput(const TextLine& fullPath, Site site) {
    const auto find = [&] { return fileSystem_.find(fullPath); };
    host::Resolution found = callHost(FileOperation::openWrite, site, find);
    if (!found.exists) {
        const std::optional<host::OpenedFile> created =
            callHost(FileOperation::create, site, [&] { return fileSystem_.create(found.hostPath); });
        if (created) return *created;
        found = callHost(FileOperation::openWrite, site, find);
    }
    return callHost(FileOperation::openWrite, site, [&] { return fileSystem_.openWrite(found.hostPath); });
}

void FileTable::openForWriting(int fileNumber, const TextLine& name) {
    const Site site = Site::openForWriting;
    if (!validNumber(fileNumber)) throw RunError(52, site);
    FileName fileName =
        callHost(FileOperation::openWrite, site, [&] { return normaliseFileName(name, fileSystem_); });
    if (entries_[fileNumber]) throw RunError(55, site);
    // The devices of the device table are sources only.
    if (fileName.device != Device::none) throw RunError(54, site);

    std::unique_ptr<Entry> entry = makeEntry(FileMode::writing, site);

    for (const auto& other : entries_) {
        if (other && other->fullPath == fileName.fullPath) throw RunError(55, site);
    }
    Opening opening(fileSystem_, openOutput(fileName.fullPath, site));
    const host::OpenedFile& opened = opening.opened();
    refuseSameHostFile(opened, FileMode::writing, site);
    // One run at a time writes a file: a second one would mix its blocks
    // into the first's, or cut what the first has written. Held until the
    // handle is closed, and taken before anything is cut. A device is
    // shared as it always is.
    if (!opened.characterDevice)
        callHost(FileOperation::openWrite, site, [&] { fileSystem_.lockForWriting(opened.handle); });
    entry->adopt(opening.keep(), std::move(fileName.fullPath));
    entries_[fileNumber] = std::move(entry);
}

std::unique_ptr<FileTable::Entry> FileTable::makeEntry(FileMode mode, Site site) {
    try {
        return std::make_unique<Entry>(fileSystem_, keyboard_, mode);
    } catch (const std::bad_alloc&) {
        throw RunError(7, site);
    }
}

void FileTable::requireFree(int fileNumber, Site site) const {
    if (!validNumber(fileNumber)) throw RunError(52, site);
    if (entries_[fileNumber]) throw RunError(55, site);
}

void FileTable::takeHostFile(int fileNumber, FileMode mode, const host::OpenedFile& opened, Site site) {
    Opening opening(fileSystem_, opened);
    requireFree(fileNumber, site);
    std::unique_ptr<Entry> entry = makeEntry(mode, site);
    refuseSameHostFile(opening.opened(), mode, site);
    entry->adopt(opening.keep(), TextLine{}, false);
    entries_[fileNumber] = std::move(entry);
}

void FileTable::openHostFileForReading(int fileNumber, const std::string& hostPath) {
    const Site site = Site::openForReading;
    requireFree(fileNumber, site);
    takeHostFile(fileNumber, FileMode::reading,
                 callHost(FileOperation::openRead, site, [&] { return fileSystem_.openRead(hostPath); }), site);
}

void FileTable::openStandardStream(int fileNumber, host::StandardStream stream) {
    const bool input = stream == host::StandardStream::input;
    const Site site = input ? Site::openForReading : Site::openForWriting;
    requireFree(fileNumber, site);
    takeHostFile(fileNumber, input ? FileMode::reading : FileMode::writing,
                 callHost(input ? FileOperation::openRead : FileOperation::openWrite, site,
                          [&] { return fileSystem_.openStandardStream(stream); }),
                 site);
}

void FileTable::adoptForWriting(int fileNumber, const host::OpenedFile& opened) {
    takeHostFile(fileNumber, FileMode::writing, opened, Site::openForWriting);
}

host::FileIdentity FileTable::identityOf(int fileNumber) const {
    return isOpen(fileNumber) ? entries_[fileNumber]->identity : host::FileIdentity{};
}

bool FileTable::readLfInLine(int fileNumber) const {
    return isOpen(fileNumber) && entries_[fileNumber]->file.readLfInLine();
}

void FileTable::readLine(int fileNumber, TextLine& line) {
    entryFor(fileNumber, Site::readLine).file.readLine(line);
}

bool FileTable::atEndOfData(int fileNumber) {
    return entryFor(fileNumber, Site::atEndOfData).file.atEndOfData();
}

FileTable::BlockFiles::BlockFiles(FileTable& table, int sourceFile, int outputFile)
    : table_(table), outputFile_(outputFile) {
    if (table.isOpen(sourceFile) && table.isOpen(outputFile) && sourceFile != outputFile) {
        source_ = &table.entries_[sourceFile]->file;
        output_ = &table.entries_[outputFile]->file;
    }
}

FileTable::BlockFiles::~BlockFiles() {
    // A full medium: the output leaves the table, as in writeLine (which may
    // have taken it out already).
    std::unique_ptr<Entry>& entry = table_.entries_[outputFile_];
    if (output_ != nullptr && entry && &entry->file == output_ && output_->lost()) entry.reset();
}

void FileTable::writeLine(int fileNumber, std::string_view line) {
    OpenFile& file = entryFor(fileNumber, Site::writeLine).file;
    try {
        file.writeLine(line);
    } catch (const RunError&) {
        // A full medium: the file leaves the table.
        if (file.lost()) entries_[fileNumber].reset();
        throw;
    }
}

// The entry leaves the table also when closing it fails.
void FileTable::closeOne(int fileNumber) {
    std::unique_ptr<Entry> taken = std::move(entries_[fileNumber]);
    taken->file.close();
}

void FileTable::closeAll() {
    for (int number = lowestFileNumber; number <= highestFileNumber; ++number) {
        if (entries_[number]) closeOne(number);
    }
}

}  // namespace tolmar::textfile
