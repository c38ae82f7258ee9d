#include "textfile/open_file.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "textfile/file_errors.h"
#include "host/termination.h"
#include "textfile/line_end_scan.h"

namespace tolmar::textfile {

namespace {

constexpr std::size_t longestLineRead = 32766;
constexpr std::uint8_t lineEnd[] = {cr, lf};

// The next byte of "KYBD:": a character gives its code page 437 byte, a key
// that sends a control byte gives that byte (Enter 13, Tab 9), Backspace 8
// and Esc 27; keys that send no character (arrows, F-keys and the like)
// give nothing. nullopt once the keyboard's input has ended.
std::optional<std::uint8_t> nextKeyboardByte(host::Keyboard* keyboard) {
    if (keyboard == nullptr) return std::nullopt;
    for (;;) {
        const auto key = keyboard->readKey();
        if (!key) return std::nullopt;
        switch (key->code) {
            case host::KeyCode::character:
            case host::KeyCode::control: return key->byte;
            case host::KeyCode::backspace: return 8;
            case host::KeyCode::escape: return 27;
            default: break;  // sends no character
        }
    }
}

}  // namespace

OpenFile::OpenFile(host::FileSystem& fileSystem, host::Keyboard* keyboard, FileMode mode)
    : fileSystem_(fileSystem), keyboard_(keyboard), mode_(mode) {}

void OpenFile::takeHandle(host::FileHandle handle, FileKind kind, bool cutFirst) {
    handle_ = handle;
    kind_ = kind;
    // A file opened for writing is cut to length 0 when its first block goes out.
    cutPending_ = kind == FileKind::disk && cutFirst;
}

bool OpenFile::refill(Site site) {
    if (!dataRemaining_) return false;
    // A termination signal stops the run between blocks: every line
    // converted so far is kept.
    host::checkTermination();
    std::size_t got = 0;
    if (kind_ == FileKind::keyboard) {
        if (const std::optional<std::uint8_t> key = nextKeyboardByte(keyboard_)) {
            buffer_[0] = *key;
            got = 1;
        }
    } else {
        const std::size_t want = kind_ == FileKind::disk ? bufferSize : 1;
        try {
            got = fileSystem_.read(handle_, buffer_.data(), want);
        } catch (const host::FileError& error) {
            raiseFileError(error, FileOperation::read, site);
        }
    }
    position_ = 0;
    count_ = got;
    ++blocksRead_;
    if (got == 0) dataRemaining_ = false;
    if (kind_ == FileKind::disk) markLines();
    return got != 0;
}

void OpenFile::markLines() {
    marking_(buffer_.data(), count_, marks_);
    firstOddByte_ = marks_.firstOddByteFromStart(count_);
}

// The next byte without taking it; false at the end of the data.
bool OpenFile::peekByte(std::uint8_t& byte, Site site) {
    if (!dataRemaining_) return false;
    if (position_ == count_ && !refill(site)) return false;
    byte = buffer_[position_];
    if (byte == ctrlZ && endsAtCtrlZ()) {
        dataRemaining_ = false;
        return false;
    }
    return true;
}

void OpenFile::readLine(TextLine& line) {
    // Nearly every line: plain bytes, then CR and the byte after it, all in
    // the block. Such a line is shorter than the block, so below every limit.
    if (mode_ == FileMode::reading && kind_ == FileKind::disk && dataRemaining_ && carrySize_ == 0) {
        const std::uint8_t* begin = buffer_.data() + position_;
        const std::uint8_t* end = buffer_.data() + count_;
        const std::uint8_t* special = findSpecial(begin, end);
        if (end - special >= 2 && *special == cr) {
            const auto size = static_cast<std::size_t>(special - begin);
            if (size > line.capacity()) reserveLine(line, size);
            line.assign(reinterpret_cast<const char*>(begin), size);
            position_ += size + (special[1] == lf ? 2 : 1);
            return;
        }
    }
    readLineGenerally(line);
}

void OpenFile::reserveLine(TextLine& line, std::size_t size) {
    growLine(Site::readLine, [&] { line.reserve(size); });
}

void OpenFile::readLineGenerally(TextLine& line) {
    const Site site = Site::readLine;
    if (mode_ != FileMode::reading) throw RunError(62, site);
    line.clear();
    auto store = [&](const std::uint8_t* data, std::size_t size) {
        if (line.size() + size > longestLineRead) throw RunError(5, site);
        growLine(site, [&] { line.append(reinterpret_cast<const char*>(data), size); });
    };
    std::uint8_t byte = 0;
    if (carrySize_ != 0) {
        // The line began in the block before, which is gone: its bytes from
        // there first, as if they had just been stored, and the next block
        // already read.
        const std::size_t carried = carrySize_;
        carrySize_ = 0;
        store(buffer_.carried(carried), carried);
        // The line goes on across more than one block end: a block whose
        // marks show no line end and no odd byte from here on goes in whole,
        // as the loop below would store it, without looking at its bytes.
        while (position_ != count_ && firstOddByte(position_, count_) == count_ &&
               marks_.firstLineEnd(position_, count_) == count_) {
            store(buffer_.data() + position_, count_ - position_);
            position_ = count_;
            if (!refill(site)) return;
        }
    } else if (!peekByte(byte, site)) {
        throw RunError(62, site);
    }

    bool afterLf = false;  // a CR directly behind a LF or a run of LFs is data
    for (;;) {
        if (position_ == count_ && !refill(site)) return;
        const std::uint8_t* begin = buffer_.data() + position_;
        const std::uint8_t* end = buffer_.data() + count_;
        const std::uint8_t* special = findSpecial(begin, end);
        if (special != begin) {
            store(begin, static_cast<std::size_t>(special - begin));
            position_ += static_cast<std::size_t>(special - begin);
            afterLf = false;
            if (special == end) continue;
        }
        switch (*special) {
            case nul:
                // Dropped, but it stands between a LF and a CR behind it:
                // that CR is no longer directly behind the LF.
                ++position_;
                afterLf = false;
                break;
            case ctrlZ:
                if (endsAtCtrlZ()) {
                    dataRemaining_ = false;  // left in place: every later fetch meets it
                    return;
                }
                store(special, 1);
                ++position_;
                afterLf = false;
                break;
            case lf:
                store(special, 1);
                ++position_;
                afterLf = true;
                lfInLine_ = true;
                break;
            case cr:
                if (afterLf) {
                    store(special, 1);
                    ++position_;
                    afterLf = false;
                    break;
                }
                ++position_;
                // Only a disk file is asked for the LF; a device would wait for it.
                if (kind_ == FileKind::disk && peekByte(byte, site) && byte == lf) ++position_;
                return;
        }
    }
}

bool OpenFile::atEndOfData() {
    const Site site = Site::atEndOfData;
    // A line begun in the block before is still to be read.
    if (carrySize_ != 0) return false;
    // A disk file read, as peekByte takes it: more data while a byte is
    // waiting in the block or the next block brings one, unless it is 0x1A.
    if (mode_ == FileMode::reading && kind_ == FileKind::disk) {
        if (!dataRemaining_ || (position_ == count_ && !refill(site))) return true;
        if (buffer_[position_] != ctrlZ) return false;
        dataRemaining_ = false;
        return true;
    }
    if (mode_ != FileMode::reading) throw RunError(54, site);
    if (kind_ == FileKind::keyboard) throw RunError(5, site);
    std::uint8_t byte = 0;
    return !peekByte(byte, site);
}

// The medium took no more: what is written stays, the file leaves the table.
void OpenFile::failFull(FileOperation operation, Site site) {
    discard();
    throw RunError(errorNumber(host::FileFault::fullMedium, operation), site);
}

// The size bytes at block out to the file, the file cut first if it is to
// be. Inline in both callers: every block written goes through here.
[[gnu::always_inline]] inline void OpenFile::send(Site site, const std::uint8_t* block, std::size_t size) {
    const FileOperation operation = site == Site::closeAll ? FileOperation::close : FileOperation::write;
    bool full = false;
    try {
        if (cutPending_) {
            fileSystem_.truncate(handle_);
            cutPending_ = false;
        }
        if (size != 0) {
            full = fileSystem_.write(handle_, block, size) < size;
        }
    } catch (const host::FileError& error) {
        if (error.fault() != host::FileFault::fullMedium) raiseFileError(error, operation, site);
        full = true;
    }
    if (full) failFull(operation, site);
}

void OpenFile::writeOut(Site site) {
    const std::size_t size = count_;
    count_ = 0;  // what fails here is not written again
    send(site, filling_, size);
}

void OpenFile::appendAcross(const std::uint8_t* data, std::size_t size) {
    // The block being filled, filled up and written out; whole blocks of
    // the rest written from where they lie; what is left kept.
    if (count_ != 0) {
        const std::size_t take = bufferSize - count_;
        std::memcpy(filling_ + count_, data, take);
        data += take;
        size -= take;
        count_ = 0;  // what fails here is not written again
        send(Site::writeLine, filling_, bufferSize);
    }
    for (; size >= bufferSize; data += bufferSize, size -= bufferSize) send(Site::writeLine, data, bufferSize);
    if (size != 0) std::memcpy(filling_, data, size);
    count_ = size;
}

void OpenFile::sendFilled() {
    std::uint8_t* block = filling_;
    std::size_t filled = count_;
    count_ = 0;  // what fails here is not written again
    for (; filled >= bufferSize; block += bufferSize, filled -= bufferSize) send(Site::writeLine, block, bufferSize);
    if (block > buffer_.data() + Buffer::lastFillStart) {
        // Less than a block is left, behind the blocks sent.
        std::memcpy(buffer_.data(), block, filled);
        block = buffer_.data();
    }
    filling_ = block;
    count_ = filled;
}

void OpenFile::put(const std::uint8_t* data, std::size_t size) {
    const Site site = Site::writeLine;
    if (kind_ == FileKind::hostDevice) {
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] == ctrlZ) continue;
            std::size_t put = 0;
            try {
                put = fileSystem_.write(handle_, data + i, 1);
            } catch (const host::FileError& error) {
                if (error.fault() != host::FileFault::fullMedium) raiseFileError(error, FileOperation::write, site);
            }
            if (put != 1) failFull(FileOperation::write, site);
        }
        return;
    }
    appendBytes(data, size);
}

void OpenFile::writeLine(std::string_view line) {
    const Site site = Site::writeLine;
    if (mode_ != FileMode::writing) throw RunError(54, site);
    if (kind_ == FileKind::disk) {
        appendLine(line, std::string_view(line.data(), 0));
        return;
    }
    // A full medium raises from put, after giving the handle back.
    put(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
    put(lineEnd, sizeof lineEnd);
}

void OpenFile::appendLineAcross(std::string_view head, std::string_view tail) {
    appendBytes(reinterpret_cast<const std::uint8_t*>(head.data()), head.size());
    appendBytes(reinterpret_cast<const std::uint8_t*>(tail.data()), tail.size());
    appendBytes(lineEnd, sizeof lineEnd);
}

std::optional<OpenFile::BlockLine> OpenFile::takeLineAcross(std::size_t odd) {
    // An odd byte in the line, but for a CR as the block's last byte: readLine's.
    const std::size_t last = count_ - 1;
    if (odd < last || (odd == last && buffer_[last] != cr)) return std::nullopt;
    // The rest of the block is the line begun (without that CR, which the
    // marks give as odd): kept in front of the block, and the next read.
    const bool endsWithCr = odd == last;
    const std::size_t begun = count_ - position_ - (endsWithCr ? 1 : 0);
    std::memcpy(buffer_.carried(begun), buffer_.data() + position_, begun);
    carrySize_ = begun;
    position_ = count_;
    const char* const line = reinterpret_cast<const char*>(buffer_.carried(begun));
    if (refill(Site::readLine) && !endsWithCr) {
        // It goes on in the block now read: taken where it ends there with
        // CR LF before any odd byte, one piece with what was carried.
        const std::size_t lfAt = marks_.firstLineEnd(0, count_);
        if (lfAt == count_ || firstOddByte_ < lfAt) return std::nullopt;
        carrySize_ = 0;
        position_ = lfAt + 1;
        return BlockLine{std::string_view(line, begun + lfAt - 1), BlockLine::joined, begun};
    }
    // The line is whole; a LF behind its CR belongs to it (a 0x1A there
    // stays where it is and ends the data when it is met).
    if (endsWithCr && dataRemaining_ && buffer_[0] == lf) position_ = 1;
    carrySize_ = 0;
    return BlockLine{std::string_view(line, begun), BlockLine::joined, begun};
}

void OpenFile::discard() {
    if (!holdsHandle()) return;
    released_ = true;
    try {
        fileSystem_.close(handle_);
    } catch (const host::FileError&) {
        // The failure already being raised is the one to report.
    }
}

void OpenFile::close() {
    const Site site = Site::closeAll;
    if (mode_ == FileMode::writing && kind_ == FileKind::disk) {
        try {
            writeOut(site);
        } catch (const RunError&) {
            discard();
            throw;
        }
    }
    if (!holdsHandle()) return;
    released_ = true;
    try {
        fileSystem_.close(handle_);
    } catch (const host::FileError& error) {
        raiseFileError(error, FileOperation::close, site);
    }
}

}  // namespace tolmar::textfile
