#pragma once

// One open file of the file table: its block buffer, and the reading and
// writing of lines through it. The table decides what may be opened; this
// moves the bytes.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/copy_bytes.h"
#include "common/run_error.h"
#include "common/text_line.h"
#include "host/file_system.h"
#include "host/keyboard_interface.h"
#include "textfile/file_errors.h"
#include "textfile/line_end_scan.h"

namespace tolmar::textfile {

enum class FileMode { reading, writing };

class OpenFile;

// Where the conversion writes what becomes of a line handed to it: the
// output file, line by line as writeLine writes them.
class LineWriter {
public:
    explicit LineWriter(OpenFile& output) : output_(output) {}
    void writeLine(std::string_view line);
    // head and tail as one line.
    void writeLine(std::string_view head, std::string_view tail);

private:
    OpenFile& output_;
};

// Where the conversion's marking found places in a line handed over, as
// offsets in the line: the first, and the next after it (the line's size
// when there is none in the line). Not known for a line joined from two
// blocks.
struct LinePlaces {
    bool known = false;
    std::size_t first = 0;
    std::size_t next = 0;
};

// What the conversion tells the file layer, so that the file layer can take
// the lines of a block without handing each over as a TextLine.
struct BlockRules {
    // Which lines the conversion must see: marks the bits of a block read
    // (its size at most BlockLines::capacity, BlockLines::scanReach bytes
    // readable), its places the first bytes of those that make their line
    // need the rules. A place never spans a line end. The places found in a
    // line go back to convertLine, which may rely on them.
    void (*markBlock)(const std::uint8_t* block, std::size_t size, BlockLines& lines);
    // What becomes of such a line, given where it stands in the block read
    // or joined from two (without its CR LF) and the places found in it,
    // written through out. May raise as the rules do.
    void (*convertLine)(std::string_view line, LinePlaces places, LineWriter& out);
};

// disk: 512-byte blocks, 0x1A ends the data, a LF behind a CR is looked for.
// hostDevice: one byte at a time, 0x1A is data on reading and left out on writing.
// keyboard: the keys typed, one byte at a time.
enum class FileKind { disk, hostDevice, keyboard };

class OpenFile {
public:
    static constexpr std::size_t bufferSize = 512;

    // The file reads the keyboard (which may be null) until it is given a
    // host handle.
    OpenFile(host::FileSystem& fileSystem, host::Keyboard* keyboard, FileMode mode);
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    // The host file to read or write from now on: a disk file, or a
    // character device read and written one byte at a time.
    void takeHandle(host::FileHandle handle, FileKind kind);

    FileMode mode() const { return mode_; }
    FileKind kind() const { return kind_; }

    // The next line into line, whose old content goes and whose capacity
    // stays.
    void readLine(TextLine& line);
    bool atEndOfData();
    void writeLine(std::string_view line);
    // Takes the lines that follow in the block read, as long as each ends
    // with CR LF inside the block and holds no NUL, lone CR or LF, or 0x1A,
    // and writes to to what readLine, the conversion and to.writeLine would
    // make of them one after the other: a line without a place that
    // rules.markBlock marks is copied as it is, runs of them as one
    // piece; a line with one goes to rules.convertLine. True when that used
    // the block up, so that the next line is in the next block; false when
    // the next line is one to read the general way, or when either file is
    // no disk file. A line that runs from the block's end into the next
    // block is taken too where it ends there with CR LF (or its CR is the
    // block's last byte, or the data ends); otherwise the part in the block
    // before is kept for readLine, which must come next.
    bool convertBlockLines(OpenFile& to, const BlockRules& rules);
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
    // refill, convertAcrossBlockEnd, putInBlocks and writeOut(site, block)
    // are defined inline in open_file.cpp, where alone they are used.
    inline bool refill(Site site);
    bool peekByte(std::uint8_t& byte, Site site);
    bool copiesBlocks() const;
    inline bool convertAcrossBlockEnd(LineWriter& out, const BlockRules& rules);
    // The marks of the block read, by rules.
    void markBlock(const BlockRules& rules);
    void put(const std::uint8_t* data, std::size_t size);
    // put for a file whose bytes go out in blocks (a disk file).
    inline void putInBlocks(const std::uint8_t* data, std::size_t size);
    // writeLine for a disk file open for writing, of the line head and
    // tail make.
    void putLine(std::string_view head, std::string_view tail);
    // putLine for a line that does not fit in the block being filled.
    void putLineAcross(std::string_view head, std::string_view tail);
    friend class LineWriter;
    void writeOut(Site site);
    // The same for the count_ bytes at block in place of the buffer's.
    inline void writeOut(Site site, const std::uint8_t* block);
    [[noreturn]] void failFull(FileOperation operation, Site site);
    bool holdsHandle() const { return kind_ != FileKind::keyboard && !released_; }
    // lines_.firstStop, at once while no stop lies before at.
    std::size_t firstStop(std::size_t at, std::size_t end) const {
        return at <= firstStop_ ? std::min(firstStop_, end) : lines_.firstStop(at, end);
    }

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
    // The block; the bytes behind it are only read by the marking. It starts
    // a cache line: the system's copies into and out of it took about 1 %
    // less time so.
    alignas(64) std::array<std::uint8_t, BlockLines::scanReach> buffer_{};
    static_assert(BlockLines::capacity == bufferSize);
    // What convertBlockLines marked in the block read, by whose rules, kept
    // until the next refill.
    bool marked_ = false;
    BlockLines lines_;
    std::size_t firstStop_ = 0;  // the block's first stop (or its size): most blocks have none
    const BlockRules* rules_ = nullptr;
    // A line that began at the end of the block before, without a special
    // byte, while the block after it is looked at: its first carrySize_
    // bytes are those from the block before. readLine starts with them.
    std::array<std::uint8_t, 2 * bufferSize> carry_{};
    std::size_t carrySize_ = 0;
};

// Kept inline: the conversion writes every line it changes through here,
// most with a constant tail.
inline void OpenFile::putLine(std::string_view head, std::string_view tail) {
    // The common case: the line and its CR LF fit in the block being filled,
    // but do not fill it.
    const std::size_t size = head.size() + tail.size();
    if (count_ + size + 2 < bufferSize) {
        std::uint8_t* at = buffer_.data() + count_;
        copyBytes(at, head.data(), head.size());
        if (!tail.empty()) std::memcpy(at + head.size(), tail.data(), tail.size());
        at[size] = cr;
        at[size + 1] = lf;
        count_ += size + 2;
        return;
    }
    putLineAcross(head, tail);
}

// The output is a disk file open for writing: convertBlockLines made sure of it.
inline void LineWriter::writeLine(std::string_view line) { output_.putLine(line, std::string_view(line.data(), 0)); }
inline void LineWriter::writeLine(std::string_view head, std::string_view tail) { output_.putLine(head, tail); }

}  // namespace tolmar::textfile
