#include "textfile/file_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "host/file_name_match.h"
#include "host/file_system.h"
#include "textfile/file_errors.h"
#include "textfile/file_name.h"

namespace tolmar::textfile {

namespace {

constexpr std::size_t bufferSize = 512;
constexpr std::size_t longestLineRead = 32766;
constexpr int lowestFileNumber = 1;
constexpr int highestFileNumber = 255;

constexpr std::uint8_t nul = 0x00;
constexpr std::uint8_t lf = 0x0A;
constexpr std::uint8_t cr = 0x0D;
constexpr std::uint8_t ctrlZ = 0x1A;
constexpr std::uint8_t lineEnd[] = {cr, lf};

// Bytes that stop the run of plain bytes that readLine copies at once.
constexpr std::array<bool, 256> specialBytes = [] {
    std::array<bool, 256> table{};
    table[nul] = table[lf] = table[cr] = table[ctrlZ] = true;
    return table;
}();

constexpr std::uint64_t everyByte = 0x0101010101010101u;
constexpr std::uint64_t highBits = 0x8080808080808080u;

// The high bit of each byte of word that may be zero. The first zero byte
// (lowest address on a little-endian machine) is always flagged exactly;
// a byte above it may be flagged falsely.
constexpr std::uint64_t zeroBytes(std::uint64_t word) { return (word - everyByte) & ~word & highBits; }

#if defined(__GNUC__)
// Sixteen bytes as one value, compared byte by byte in one step.
typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));
#endif

// The first special byte in [at, end), or end. Where the compiler offers
// vectors, sixteen bytes are compared with the four special bytes at a
// time; otherwise eight, first whether any is below 0x20 (plain text seldom
// holds one, a line end always does), then which of them is special.
[[gnu::always_inline]] inline const std::uint8_t* findSpecial(const std::uint8_t* at, const std::uint8_t* end) {
    if constexpr (std::endian::native == std::endian::little) {
#if defined(__GNUC__)
        for (; end - at >= 16; at += 16) {
            Bytes16 bytes;
            std::memcpy(&bytes, at, sizeof bytes);
            const auto found = (bytes == nul) | (bytes == lf) | (bytes == cr) | (bytes == ctrlZ);
            std::uint64_t halves[2];
            std::memcpy(halves, &found, sizeof halves);
            if ((halves[0] | halves[1]) != 0)
                return halves[0] != 0 ? at + std::countr_zero(halves[0]) / 8 : at + 8 + std::countr_zero(halves[1]) / 8;
        }
#endif
        for (std::size_t left = static_cast<std::size_t>(end - at); left >= 8; left -= 8, at += 8) {
            std::uint64_t word;
            std::memcpy(&word, at, sizeof word);
            if (((word - everyByte * 0x20) & ~word & highBits) != 0) {
                const std::uint64_t found = zeroBytes(word) | zeroBytes(word ^ (everyByte * lf)) |
                                            zeroBytes(word ^ (everyByte * cr)) |
                                            zeroBytes(word ^ (everyByte * ctrlZ));
                if (found != 0) return at + std::countr_zero(found) / 8;
            }
        }
    }
    while (at != end && !specialBytes[*at]) ++at;
    return at;
}

// disk: 512-byte blocks, 0x1A ends the data, a LF behind a CR is looked for.
// hostDevice: one byte at a time, 0x1A is data on reading and left out on writing.
// keyboard: the KeyboardDevice, one byte at a time.
enum class Kind { disk, hostDevice, keyboard };

bool validNumber(int fileNumber) {
    return fileNumber >= lowestFileNumber && fileNumber <= highestFileNumber;
}

[[noreturn]] void raiseFault(const host::FileError& error, FileOperation operation, Site site) {
    throw RunError(errorNumber(error.fault(), operation), site);
}

bool isNetworkPath(const TextLine& fullPath) {
    return fullPath.size() >= 2 && (fullPath[0] == '\\' || fullPath[0] == '/') && fullPath[1] == fullPath[0];
}

// "C:\DIR\NAME.EXT" as components below the host root; a trailing separator
// stays as an empty last component.
std::vector<std::string> hostComponents(const TextLine& fullPath) {
    std::vector<std::string> components;
    std::string_view rest(fullPath);
    rest.remove_prefix(2);  // the drive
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
    return components;
}

}  // namespace

struct FileTable::Entry {
    Mode mode = Mode::reading;
    Kind kind = Kind::disk;
    bool endsAtCtrlZ = true;
    bool namedByPath = false;  // a disk name, not a device of the device table
    TextLine fullPath;
    host::FileIdentity identity;
    bool hasHandle = false;
    bool regularFile = false;  // a file whose content a same-file mix-up could destroy
    host::FileHandle handle = -1;
    std::size_t count = 0;
    std::size_t position = 0;
    bool dataRemaining = true;
    bool cutPending = true;
    std::array<std::uint8_t, bufferSize> buffer;
};

namespace {

// The working directory entered the full path upper-cased. Where the path
// runs through it, its own spelling is put back, so that a folder beside it
// that differs only in case (proj and PROJ) is never taken in its place.
void keepWorkingDirectorySpelling(std::vector<std::string>& components, const std::string& workingDirectory) {
    std::size_t index = 0;
    std::size_t start = 0;
    while (start < workingDirectory.size() && index < components.size()) {
        std::size_t end = workingDirectory.find('/', start);
        if (end == std::string::npos) end = workingDirectory.size();
        if (end > start) {
            const std::string hostName = workingDirectory.substr(start, end - start);
            if (host::upperCaseAscii(hostName) != components[index]) return;
            components[index++] = hostName;
        }
        start = end + 1;
    }
}

host::Resolution resolveOnHost(host::FileSystem& fileSystem, const TextLine& fullPath,
                               FileOperation operation, Site site) {
    // There is no network on this host.
    if (isNetworkPath(fullPath)) throw RunError(76, site);
    try {
        std::vector<std::string> components = hostComponents(fullPath);
        keepWorkingDirectorySpelling(components, fileSystem.workingDirectory());
        return fileSystem.resolve(components);
    } catch (const host::FileError& error) {
        raiseFault(error, operation, site);
    }
}

FileName normalise(host::FileSystem& fileSystem, const TextLine& name, FileOperation operation, Site site) {
    std::string workingDirectory;
    if (!name.empty()) {
        try {
            workingDirectory = fileSystem.workingDirectory();
        } catch (const host::FileError& error) {
            raiseFault(error, operation, site);
        }
    }
    return normaliseFileName(name, workingDirectory);
}

}  // namespace

FileTable::FileTable(host::FileSystem& fileSystem, KeyboardDevice* keyboard)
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
// open at all: it would be cut to length 0 while it is read. The handle just
// opened is given back before the refusal.
void FileTable::refuseSameHostFile(const host::OpenedFile& opened, Mode mode, Site site) {
    if (opened.characterDevice) return;
    for (const auto& other : entries_) {
        if (!other || !other->regularFile || other->identity != opened.identity) continue;
        if (mode == Mode::reading && other->mode != Mode::writing) continue;
        try {
            fileSystem_.close(opened.handle);
        } catch (const host::FileError&) {
            // The refusal is the failure to report.
        }
        throw RunError(55, site);
    }
}

void FileTable::adopt(Entry& entry, const host::OpenedFile& opened, TextLine fullPath) {
    entry.kind = opened.characterDevice ? Kind::hostDevice : Kind::disk;
    entry.endsAtCtrlZ = !opened.characterDevice;
    entry.namedByPath = true;
    entry.regularFile = !opened.characterDevice;
    entry.fullPath = std::move(fullPath);
    entry.identity = opened.identity;
    entry.hasHandle = true;
    entry.handle = opened.handle;
}

void FileTable::openForReading(int fileNumber, const TextLine& name) {
    const Site site = Site::openForReading;
    if (!validNumber(fileNumber)) throw RunError(52, site);
    FileName fileName = normalise(fileSystem_, name, FileOperation::openRead, site);
    if (entries_[fileNumber]) throw RunError(55, site);

    std::unique_ptr<Entry> entry;
    try {
        entry = std::make_unique<Entry>();
    } catch (const std::bad_alloc&) {
        throw RunError(7, site);
    }
    entry->mode = Mode::reading;

    std::string hostPath;
    switch (fileName.device) {
        case Device::keyboard:
            entry->kind = Kind::keyboard;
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
            hostPath = fileName.device == Device::com1 ? "/dev/ttyS0" : "/dev/ttyS1";
            host::OpenedFile opened;
            try {
                opened = fileSystem_.openRead(hostPath);
            } catch (const host::FileError& error) {
                if (error.fault() == host::FileFault::notFound ||
                    error.fault() == host::FileFault::pathNotFound)
                    throw RunError(68, site);
                raiseFault(error, FileOperation::openRead, site);
            }
            entry->kind = Kind::hostDevice;
            entry->endsAtCtrlZ = false;
            entry->hasHandle = true;
            entry->handle = opened.handle;
            entries_[fileNumber] = std::move(entry);
            return;
        }
        case Device::none:
            break;
    }

    for (const auto& other : entries_) {
        if (other && other->namedByPath && other->mode == Mode::writing && other->fullPath == fileName.fullPath)
            throw RunError(55, site);
    }
    host::Resolution found = resolveOnHost(fileSystem_, fileName.fullPath, FileOperation::openRead, site);
    if (!found.exists) throw RunError(53, site);
    host::OpenedFile opened;
    try {
        opened = fileSystem_.openRead(found.hostPath);
    } catch (const host::FileError& error) {
        raiseFault(error, FileOperation::openRead, site);
    }
    refuseSameHostFile(opened, Mode::reading, site);
    adopt(*entry, opened, std::move(fileName.fullPath));
    entries_[fileNumber] = std::move(entry);
}

void FileTable::openForWriting(int fileNumber, const TextLine& name) {
    const Site site = Site::openForWriting;
    if (!validNumber(fileNumber)) throw RunError(52, site);
    FileName fileName = normalise(fileSystem_, name, FileOperation::openWrite, site);
    if (entries_[fileNumber]) throw RunError(55, site);
    // The devices of the device table are sources only.
    if (fileName.device != Device::none) throw RunError(54, site);

    std::unique_ptr<Entry> entry;
    try {
        entry = std::make_unique<Entry>();
    } catch (const std::bad_alloc&) {
        throw RunError(7, site);
    }
    entry->mode = Mode::writing;

    for (const auto& other : entries_) {
        if (other && other->namedByPath && other->fullPath == fileName.fullPath) throw RunError(55, site);
    }
    host::Resolution found = resolveOnHost(fileSystem_, fileName.fullPath, FileOperation::openWrite, site);
    if (!found.exists) {
        try {
            fileSystem_.create(found.hostPath);
        } catch (const host::FileError& error) {
            raiseFault(error, FileOperation::create, site);
        }
    }
    host::OpenedFile opened;
    try {
        opened = fileSystem_.openWrite(found.hostPath);
    } catch (const host::FileError& error) {
        raiseFault(error, FileOperation::openWrite, site);
    }
    refuseSameHostFile(opened, Mode::writing, site);
    adopt(*entry, opened, std::move(fileName.fullPath));
    entry->cutPending = !opened.characterDevice;
    entries_[fileNumber] = std::move(entry);
}

bool FileTable::refill(Entry& entry, Site site) {
    if (!entry.dataRemaining) return false;
    std::size_t got = 0;
    if (entry.kind == Kind::keyboard) {
        std::optional<std::uint8_t> key = keyboard_ != nullptr ? keyboard_->readKeyByte() : std::nullopt;
        if (key) {
            entry.buffer[0] = *key;
            got = 1;
        }
    } else {
        const std::size_t want = entry.kind == Kind::disk ? bufferSize : 1;
        try {
            got = fileSystem_.read(entry.handle, entry.buffer.data(), want);
        } catch (const host::FileError& error) {
            raiseFault(error, FileOperation::read, site);
        }
    }
    entry.position = 0;
    entry.count = got;
    if (got == 0) entry.dataRemaining = false;
    return got != 0;
}

// The next byte without taking it; false at the end of the data.
bool FileTable::peekByte(Entry& entry, std::uint8_t& byte, Site site) {
    if (!entry.dataRemaining) return false;
    if (entry.position == entry.count && !refill(entry, site)) return false;
    byte = entry.buffer[entry.position];
    if (byte == ctrlZ && entry.endsAtCtrlZ) {
        entry.dataRemaining = false;
        return false;
    }
    return true;
}

TextLine FileTable::readLine(int fileNumber) {
    TextLine line;
    readLine(fileNumber, line);
    return line;
}

// The entry of a disk file open for reading whose data has not ended, or
// null; anything else takes the general way, which raises the misuse.
FileTable::Entry* FileTable::readableDisk(int fileNumber) const {
    // Number 0 is never open, so one unsigned test covers both bounds.
    if (static_cast<unsigned>(fileNumber) > static_cast<unsigned>(highestFileNumber)) return nullptr;
    Entry* entry = entries_[static_cast<std::size_t>(fileNumber)].get();
    if (entry == nullptr || entry->mode != Mode::reading || entry->kind != Kind::disk || !entry->dataRemaining)
        return nullptr;
    return entry;
}

void FileTable::readLine(int fileNumber, TextLine& line) {
    // Nearly every line: plain bytes, then CR and the byte after it, all in
    // the block. Such a line is shorter than the block, so below every limit.
    if (Entry* entry = readableDisk(fileNumber)) {
        const std::uint8_t* begin = entry->buffer.data() + entry->position;
        const std::uint8_t* end = entry->buffer.data() + entry->count;
        const std::uint8_t* special = findSpecial(begin, end);
        if (end - special >= 2 && *special == cr) {
            const auto size = static_cast<std::size_t>(special - begin);
            if (size > line.capacity()) reserveLine(line, size);
            line.assign(reinterpret_cast<const char*>(begin), size);
            entry->position += size + (special[1] == lf ? 2 : 1);
            return;
        }
    }
    readLineGenerally(fileNumber, line);
}

void FileTable::reserveLine(TextLine& line, std::size_t size) {
    try {
        line.reserve(size);
    } catch (const std::bad_alloc&) {
        throw RunError(14, Site::readLine);
    } catch (const std::length_error&) {
        throw RunError(14, Site::readLine);
    }
}

void FileTable::readLineGenerally(int fileNumber, TextLine& line) {
    const Site site = Site::readLine;
    Entry& entry = entryFor(fileNumber, site);
    if (entry.mode != Mode::reading) throw RunError(62, site);
    line.clear();
    std::uint8_t byte = 0;
    if (!peekByte(entry, byte, site)) throw RunError(62, site);

    auto store = [&](const std::uint8_t* data, std::size_t size) {
        if (line.size() + size > longestLineRead) throw RunError(5, site);
        try {
            line.append(reinterpret_cast<const char*>(data), size);
        } catch (const std::bad_alloc&) {
            throw RunError(14, site);
        } catch (const std::length_error&) {
            throw RunError(14, site);
        }
    };

    bool afterLf = false;  // a CR directly behind LF is data; NUL bytes do not count
    for (;;) {
        if (entry.position == entry.count && !refill(entry, site)) return;
        const std::uint8_t* begin = entry.buffer.data() + entry.position;
        const std::uint8_t* end = entry.buffer.data() + entry.count;
        const std::uint8_t* special = findSpecial(begin, end);
        if (special != begin) {
            store(begin, static_cast<std::size_t>(special - begin));
            entry.position += static_cast<std::size_t>(special - begin);
            afterLf = false;
            if (special == end) continue;
        }
        switch (*special) {
            case nul:
                ++entry.position;
                break;
            case ctrlZ:
                if (entry.endsAtCtrlZ) {
                    entry.dataRemaining = false;  // left in place: every later fetch meets it
                    return;
                }
                store(special, 1);
                ++entry.position;
                afterLf = false;
                break;
            case lf:
                store(special, 1);
                ++entry.position;
                afterLf = true;
                break;
            case cr:
                if (afterLf) {
                    store(special, 1);
                    ++entry.position;
                    afterLf = false;
                    break;
                }
                ++entry.position;
                // Only a disk file is asked for the LF; a device would wait for it.
                if (entry.kind == Kind::disk && peekByte(entry, byte, site) && byte == lf) ++entry.position;
                return;
        }
    }
}

bool FileTable::atEndOfData(int fileNumber) {
    // A byte waiting in the block of a disk file: more data, unless it is 0x1A.
    if (const Entry* entry = readableDisk(fileNumber); entry != nullptr && entry->position != entry->count &&
                                                         entry->buffer[entry->position] != ctrlZ)
        return false;
    const Site site = Site::atEndOfData;
    Entry& entry = entryFor(fileNumber, site);
    if (entry.mode != Mode::reading) throw RunError(54, site);
    if (entry.kind == Kind::keyboard) throw RunError(5, site);
    std::uint8_t byte = 0;
    return !peekByte(entry, byte, site);
}

void FileTable::writeOut(int fileNumber, Entry& entry, Site site) {
    const FileOperation operation = site == Site::closeAll ? FileOperation::close : FileOperation::write;
    const std::size_t size = entry.count;
    entry.count = 0;  // what fails here is not written again
    bool full = false;
    try {
        if (entry.cutPending) {
            fileSystem_.truncate(entry.handle);
            entry.cutPending = false;
        }
        if (size != 0) full = fileSystem_.write(entry.handle, entry.buffer.data(), size) < size;
    } catch (const host::FileError& error) {
        if (error.fault() != host::FileFault::fullMedium) raiseFault(error, operation, site);
        full = true;
    }
    if (full) {
        discard(fileNumber);
        throw RunError(61, site);
    }
}

void FileTable::put(int fileNumber, Entry& entry, const std::uint8_t* data, std::size_t size) {
    const Site site = Site::writeLine;
    if (entry.kind == Kind::hostDevice) {
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] == ctrlZ) continue;
            std::size_t put = 0;
            try {
                put = fileSystem_.write(entry.handle, data + i, 1);
            } catch (const host::FileError& error) {
                if (error.fault() != host::FileFault::fullMedium) raiseFault(error, FileOperation::write, site);
            }
            if (put != 1) {
                discard(fileNumber);
                throw RunError(61, site);
            }
        }
        return;
    }
    while (size != 0) {
        const std::size_t take = std::min(size, bufferSize - entry.count);
        std::memcpy(entry.buffer.data() + entry.count, data, take);
        entry.count += take;
        data += take;
        size -= take;
        if (entry.count == bufferSize) writeOut(fileNumber, entry, site);
    }
}

void FileTable::writeLine(int fileNumber, const TextLine& line) {
    const Site site = Site::writeLine;
    Entry& entry = entryFor(fileNumber, site);
    if (entry.mode != Mode::writing) throw RunError(54, site);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    const std::size_t size = line.size();
    // The common case: the line and its end fit in the block being filled.
    if (entry.kind == Kind::disk && entry.count + size + sizeof lineEnd <= bufferSize) {
        std::uint8_t* at = entry.buffer.data() + entry.count;
        std::memcpy(at, bytes, size);
        at[size] = cr;
        at[size + 1] = lf;
        entry.count += size + sizeof lineEnd;
        if (entry.count == bufferSize) writeOut(fileNumber, entry, site);
        return;
    }
    // A full medium raises from put, after removing the entry.
    put(fileNumber, entry, bytes, size);
    put(fileNumber, entry, lineEnd, sizeof lineEnd);
}

void FileTable::discard(int fileNumber) {
    std::unique_ptr<Entry> entry = std::move(entries_[fileNumber]);
    if (entry && entry->hasHandle) {
        try {
            fileSystem_.close(entry->handle);
        } catch (const host::FileError&) {
            // The failure already being raised is the one to report.
        }
    }
}

void FileTable::closeOne(int fileNumber) {
    const Site site = Site::closeAll;
    Entry& entry = *entries_[fileNumber];
    if (entry.mode == Mode::writing && entry.kind == Kind::disk) {
        try {
            writeOut(fileNumber, entry, site);
        } catch (const RunError&) {
            discard(fileNumber);
            throw;
        }
    }
    std::unique_ptr<Entry> taken = std::move(entries_[fileNumber]);
    if (!taken->hasHandle) return;
    try {
        fileSystem_.close(taken->handle);
    } catch (const host::FileError& error) {
        raiseFault(error, FileOperation::close, site);
    }
}

void FileTable::closeAll() {
    for (int number = lowestFileNumber; number <= highestFileNumber; ++number) {
        if (entries_[number]) closeOne(number);
    }
}

}  // namespace tolmar::textfile
