#pragma once

// One open file of the file table: its block buffer, and the reading and
// writing of lines through it. The table decides what may be opened; this
// moves the bytes.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "common/run_error.h"
#include "common/text_line.h"
#include "host/file_system.h"
#include "host/keyboard_interface.h"
#include "textfile/file_errors.h"
#include "textfile/line_end_scan.h"
#include "textfile/line_marks.h"

namespace tolmar::textfile {

enum class FileMode { reading, writing };

// disk: 512-byte blocks, 0x1A ends the data, a LF behind a CR is looked for.
// hostDevice: one byte at a time, 0x1A is data on reading and left out on writing.
// keyboard: the keys typed, one byte at a time.
enum class FileKind { disk, hostDevice, keyboard };

class OpenFile {
public:
    static constexpr std::size_t bufferSize = 512;
    // A block read may be read this far from its start: the line marking
    // looks one byte past its end, at a byte that does not count.
    static constexpr std::size_t blockReach = bufferSize + 1;
    static_assert(LineMarks::capacity == bufferSize && LineMarks::scanReach <= blockReach);

    // The file reads the keyboard (which may be null) until it is given a
    // host handle.
    OpenFile(host::FileSystem& fileSystem, host::Keyboard* keyboard, FileMode mode);
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    // The host file to read or write from now on: a disk file, or a
    // character device read and written one byte at a time. A disk file
    // written is cut to length 0 before its first block unless cutFirst is
    // false (a new file, or a stream that keeps what it holds).
    void takeHandle(host::FileHandle handle, FileKind kind, bool cutFirst = true);

    FileMode mode() const { return mode_; }
    FileKind kind() const { return kind_; }
    // Whether a line read so far held a LF: the source's lines end in LF
    // alone, which reads them as one.
    bool readLfInLine() const { return lfInLine_; }

    // The next line into line, whose old content goes and whose capacity
    // stays.
    void readLine(TextLine& line);
    bool atEndOfData();
    void writeLine(std::string_view line);
    // For the conversion's loop, which takes the lines of a disk file's
    // block where they stand, as readLine would read them, and appends what
    // becomes of them to the output's block. The line rules stay here: the
    // loop is given only lines that readLine would give unchanged.
    //
    // Whether the lines of the block read may be taken so: a disk file open
    // for reading, with data left; or, for the output, a disk file open for
    // writing.
    bool givesBlockLines() const {
        return mode_ == FileMode::reading && kind_ == FileKind::disk && holdsHandle() && dataRemaining_;
    }
    bool takesBlockLines() const {
        return mode_ == FileMode::writing && kind_ == FileKind::disk && holdsHandle();
    }
    // The block read: blockSize() bytes, and blockReach readable.
    const std::uint8_t* block() const { return buffer_.data(); }
    std::size_t blockSize() const { return count_; }
    // Where the next byte to read stands in the block.
    std::size_t blockPosition() const { return position_; }
    // How many blocks were read so far: a new count is a new block.
    std::uint64_t blocksRead() const { return blocksRead_; }
    // Reads the whole lines from the next byte on that end with CR LF
    // before limit (a place in the block) and hold no odd byte, and gives
    // them with their line ends: empty where the next line is no such line.
    inline std::string_view takeWholeLines(std::size_t limit);
    // A line given by takeLine, without its line end: where it stands in
    // the block (start), or joined from the end of the block before and
    // the start of this one (start is joined). Of a joined line, the first
    // carried bytes are the block before's, the rest this block's from its
    // start on.
    struct BlockLine {
        static constexpr std::size_t joined = ~std::size_t{0};
        std::string_view text;
        std::size_t start;
        std::size_t carried;
    };
    // Reads the whole lines from the next byte on through the line in which
    // place at of the block lies (a keyword start, never a line end), where
    // all of them end with CR LF in the block and no odd byte lies before
    // that line's end: the lines before it as run, with their line ends,
    // and it as line, without its line end. False and nothing read where
    // they are not so (or at is the block's size): then takeWholeLines and
    // takeLine take them.
    inline bool takeLinesThrough(std::size_t at, std::string_view& run, BlockLine& line);
    // Reads the next line where it is whole without an odd byte: ended by
    // CR LF in the block, or running from the block's end into the next
    // block and ending there (with CR LF, or with its CR as the block's last
    // byte, or with the data). Nothing where readLine must read it (it then
    // starts where this left off).
    inline std::optional<BlockLine> takeLine();
    // Bytes appended to the output's block as they stand; the block goes
    // out each time it is full, in the same call.
    inline void appendBytes(const std::uint8_t* data, std::size_t size);
    // The line head and tail make, and CR LF, appended so.
    inline void appendLine(std::string_view head, std::string_view tail);
    // Writes out what is buffered and gives the handle back. The handle is
    // given back also when this raises.
    void close();
    // True once the medium took no more: the handle has been given back and
    // the file is to leave the table.
    bool lost() const { return released_; }

private:
    // Gives the handle back without writing anything; failures are dropped,
    // since a failure already being raised is the one to report.
    void discard();
    bool endsAtCtrlZ() const { return kind_ != FileKind::hostDevice; }
    void readLineGenerally(TextLine& line);
    static void reserveLine(TextLine& line, std::size_t size);
    bool refill(Site site);
    bool peekByte(std::uint8_t& byte, Site site);
    void put(const std::uint8_t* data, std::size_t size);
    // appendBytes for a piece that fills the block being filled and is
    // larger than the room behind it, or fills an empty one (whose whole
    // blocks go out from where they lie).
    void appendAcross(const std::uint8_t* data, std::size_t size);
    // appendLine for a line larger than the room.
    void appendLineAcross(std::string_view head, std::string_view tail);
    // The whole blocks of what the block being filled and the room behind
    // it hold (at least one) out to the file; what is left of them is the
    // block being filled.
    void sendFilled();
    // The block filled so far out to the file, and the block emptied.
    void writeOut(Site site);
    void send(Site site, const std::uint8_t* block, std::size_t size);
    [[noreturn]] void failFull(FileOperation operation, Site site);
    bool holdsHandle() const { return kind_ != FileKind::keyboard && !released_; }
    // The marks of the block read, made as a disk file's block is read.
    void markLines();
    // marks_.firstOddByte, at once while none lies before at.
    std::size_t firstOddByte(std::size_t at, std::size_t end) const {
        return at <= firstOddByte_ ? std::min(firstOddByte_, end) : marks_.firstOddByte(at, end);
    }
    // takeLine for a line that holds an odd byte at odd or runs past the
    // block's end. Where the rest of the block holds no odd byte but for a
    // CR as its last byte, that rest is carried in front of the block and
    // the next block read: the line is given where it ended with that CR
    // (a LF behind it is taken too) or with the data, or where it ends in
    // the block now read with CR LF before any odd byte. Otherwise nothing,
    // and readLine goes on from what is carried.
    std::optional<BlockLine> takeLineAcross(std::size_t odd);

    host::FileSystem& fileSystem_;
    host::Keyboard* keyboard_;
    FileMode mode_;
    FileKind kind_ = FileKind::keyboard;
    bool released_ = false;  // the handle has been given back
    host::FileHandle handle_;
    std::size_t count_ = 0;
    std::size_t position_ = 0;
    bool dataRemaining_ = true;
    bool cutPending_ = false;
    bool lfInLine_ = false;
    std::uint64_t blocksRead_ = 0;
    // The block, and in front of it the start of a line begun at the end of
    // the block before (without a special byte) while the block after it is
    // looked at: its carrySize_ bytes stand just before the block, so that
    // the line lies whole where it ends in the block. readLine starts with
    // them. The block starts a cache line, so that the system's copies into
    // and out of it touch the fewest lines.
    //
    // A file written fills its block at filling_, which moves on from the
    // block's place a block at a time as blocks go out, so that what is
    // left of a piece once a block is full need not move: it is the next
    // block's start. Behind the block being filled
    // lies room enough for a piece of writeRoom bytes appended whole (a run
    // of a block's lines, a line of the blocks rewritten); where the room
    // runs out, what the block holds moves back to the start.
    class Buffer {
    public:
        static constexpr std::size_t carryRoom = bufferSize;
        static constexpr std::size_t writeRoom = 3 * bufferSize;
        static constexpr std::size_t writeSpan = 8 * bufferSize;
        // The farthest a block being filled may start from data().
        static constexpr std::size_t lastFillStart = writeSpan - (bufferSize - 1) - writeRoom;
        std::uint8_t* data() { return bytes_.data() + carryRoom; }
        const std::uint8_t* data() const { return bytes_.data() + carryRoom; }
        std::uint8_t& operator[](std::size_t at) { return bytes_[carryRoom + at]; }
        std::uint8_t operator[](std::size_t at) const { return bytes_[carryRoom + at]; }
        // The carried bytes: the last size bytes before the block.
        std::uint8_t* carried(std::size_t size) { return data() - size; }

    private:
        alignas(64) std::array<std::uint8_t, carryRoom + std::max(blockReach, writeSpan)> bytes_{};
    };
    static_assert(Buffer::carryRoom % 64 == 0 && Buffer::carryRoom >= bufferSize - 1);
    static_assert(Buffer::writeRoom >= 2 * bufferSize + 18 && Buffer::lastFillStart >= bufferSize);
    Buffer buffer_;
    std::uint8_t* filling_ = buffer_.data();  // the block being filled, of a file written
    std::size_t carrySize_ = 0;
    // The line marks of the block read, for takeWholeLines and takeLine.
    LineMarking marking_ = widestLineMarking();
    LineMarks marks_;
    std::size_t firstOddByte_ = 0;  // or the block's size: most blocks have none
};

inline std::string_view OpenFile::takeWholeLines(std::size_t limit) {
    const std::size_t from = position_;
    position_ = marks_.behindLastLineEnd(from, firstOddByte(from, std::min(limit, count_)));
    return std::string_view(reinterpret_cast<const char*>(buffer_.data()) + from, position_ - from);
}

inline bool OpenFile::takeLinesThrough(std::size_t at, std::string_view& run, BlockLine& line) {
    // The block's first odd byte lies at or before any place once the
    // reading has passed it, and at the block's size where there is none:
    // all is whole where the line ends before it.
    if (at >= firstOddByte_) return false;
    const std::size_t lfAt = marks_.lineEndFrom(at);
    if (lfAt >= firstOddByte_) return false;
    const std::size_t from = position_;
    const std::size_t start = marks_.behindLastLineEnd(from, at);
    const char* const bytes = reinterpret_cast<const char*>(buffer_.data());
    run = std::string_view(bytes + from, start - from);
    line = BlockLine{std::string_view(bytes + start, lfAt - 1 - start), start, 0};
    position_ = lfAt + 1;
    return true;
}

inline std::optional<OpenFile::BlockLine> OpenFile::takeLine() {
    const std::size_t start = position_;
    const std::size_t lfAt = marks_.firstLineEnd(start, count_);
    const std::size_t odd = firstOddByte(start, lfAt);
    if (odd < lfAt || lfAt == count_) return takeLineAcross(odd);
    position_ = lfAt + 1;
    return BlockLine{std::string_view(reinterpret_cast<const char*>(buffer_.data()) + start, lfAt - 1 - start), start,
                     0};
}

// Inline: the conversion's loop appends every line through these. A piece
// the room takes whole is copied in one go, and the block goes out from
// there once it is full; only a larger one, or one that fills an empty
// block, takes appendAcross.
inline void OpenFile::appendBytes(const std::uint8_t* data, std::size_t size) {
    if (count_ + size < bufferSize || (count_ != 0 && size <= Buffer::writeRoom)) {
        std::memcpy(filling_ + count_, data, size);
        count_ += size;
        if (count_ >= bufferSize) sendFilled();
        return;
    }
    appendAcross(data, size);
}

inline void OpenFile::appendLine(std::string_view head, std::string_view tail) {
    const std::size_t size = head.size() + tail.size();
    if (size + 2 <= Buffer::writeRoom) {
        // The new count taken before the copies, which could write over it
        // as far as the compiler knows.
        const std::size_t filled = count_ + size + 2;
        std::uint8_t* at = filling_ + count_;
        count_ = filled;
        std::memcpy(at, head.data(), head.size());
        if (!tail.empty()) std::memcpy(at + head.size(), tail.data(), tail.size());
        constexpr std::uint8_t lineEnd[] = {cr, lf};
        std::memcpy(at + size, lineEnd, sizeof lineEnd);  // one store
        if (filled >= bufferSize) sendFilled();
        return;
    }
    appendLineAcross(head, tail);
}

}  // namespace tolmar::textfile
