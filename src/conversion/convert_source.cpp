#include "conversion/convert_source.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "conversion/line_rules.h"
#include "conversion/block_marking.h"
#include "textfile/file_table.h"
#include "textfile/open_file.h"

// How a block flows through the run's loop (the hot path):
//
//   source.block()            512 bytes read by the file layer (refill)
//     -> markBlock16/32       one pass: the LF of each CR LF, the odd bytes
//                             (NUL, lone CR or LF, 0x1A) and the keyword starts
//     -> convertBlockLines    plain lines: output.appendBytes, a run at once;
//                             a line with a keyword start: convertLineInBlock
//                             -> output.appendLine (head, tail, CR LF)
//     -> output block full    written out by the file layer (writeOut)
//
// A line that holds an odd byte, or runs over more than one block end, is
// left to readLine and convertLine, which give the same bytes one line at a
// time. Each step calls down into the file layer; nothing calls back up.

namespace tolmar::conversion {

namespace {

static_assert(BlockMarks::capacity == textfile::OpenFile::bufferSize);
static_assert(BlockMarks::scanReach <= textfile::OpenFile::blockReach);

// The marks of the source's block read, made once for each block.
class MarkedBlock {
public:
    explicit MarkedBlock(const textfile::OpenFile& source) : source_(source) {}

    // Marks the block read unless it is marked already; true where it was not.
    bool update() {
        if (current()) return false;
        marking_(source_.block(), source_.blockSize(), marks_);
        firstOddByte_ = marks_.firstOddByte(0, source_.blockSize());
        markedBlock_ = source_.blocksRead();
        return true;
    }
    bool current() const { return markedBlock_ == source_.blocksRead(); }
    const BlockMarks& marks() const { return marks_; }
    // marks().firstOddByte, at once while none lies before at.
    std::size_t firstOddByte(std::size_t at, std::size_t end) const {
        return at <= firstOddByte_ ? std::min(firstOddByte_, end) : marks_.firstOddByte(at, end);
    }

private:
    const textfile::OpenFile& source_;
    const BlockMarking marking_ = widestMarking();
    std::uint64_t markedBlock_ = ~std::uint64_t{0};
    BlockMarks marks_;
    std::size_t firstOddByte_ = 0;  // or the block's size: most blocks have none
};

// Takes the lines that follow in the source's block read, as readLine,
// convertLine and writeLine would take them one after the other: runs of
// lines without a keyword start are copied as one piece, a line with one
// goes to the rules. Only lines that end with CR LF inside the block and
// hold no odd byte are taken; a line that runs from the block's end into
// the next block is taken too where it ends there with CR LF (or its CR is
// the block's last byte, or the data ends). True when the block was used
// up; false when the next line is one for readLine.
bool convertBlockLines(textfile::OpenFile& source, textfile::OpenFile& output, MarkedBlock& marked) {
    marked.update();
    const BlockMarks& marks = marked.marks();
    const std::uint8_t* block = source.block();
    std::size_t end = source.blockSize();
    std::size_t at = source.blockPosition();
    // The first keyword start at or after where it was last sought from; it
    // still holds while it lies ahead.
    std::size_t keywordAt = marks.firstKeywordStart(at, end);
    while (at != end) {
        if (marked.update()) {
            block = source.block();
            end = source.blockSize();
            keywordAt = marks.firstKeywordStart(at, end);
        } else if (keywordAt < at) {
            keywordAt = marks.firstKeywordStart(at, end);
        }
        // A keyword at the start of the next line (behind at most an
        // indent): no plain line before it, as where every line needs the
        // rules. Otherwise the lines that end with CR LF before the first
        // odd byte and before the keyword are plain; a line cut by the
        // block's end is not.
        std::size_t lfAt = end;
        if (keywordAt - at >= 16 || (lfAt = marks.firstLineEnd(at, end)) < keywordAt) {
            const std::size_t plainEnd = marks.behindLastLineEnd(at, marked.firstOddByte(at, keywordAt));
            if (plainEnd != at) {
                // Read, as readLine would have read these lines before writing them.
                source.takeUpTo(plainEnd);
                output.appendBytes(block + at, plainEnd - at);
                at = plainEnd;
                if (at == end) return true;
            }
            lfAt = marks.firstLineEnd(at, end);
        }
        // The next line holds the keyword or an odd byte, or runs past the
        // block's end.
        if (const std::size_t odd = marked.firstOddByte(at, lfAt); odd < lfAt || lfAt == end) {
            if (odd < end - 1 || (odd == end - 1 && block[odd] != textfile::cr)) return false;
            std::optional<std::string_view> line = source.carryLineAcross();
            if (!line) {
                // It goes on in the next block: taken where it ends there
                // with CR LF before any odd byte.
                marked.update();
                const std::size_t nextEnd = source.blockSize();
                const std::size_t nextLf = marks.firstLineEnd(0, nextEnd);
                if (nextLf == nextEnd || marked.firstOddByte(0, nextLf) < nextLf) return false;
                line = source.joinCarriedLine(nextLf);
            }
            convertLineInBlock(*line, LineKeywordStarts{}, output);
            block = source.block();
            end = source.blockSize();
            at = source.blockPosition();
            // In the next block, marked already where the line ended there.
            if (marked.current()) keywordAt = marks.firstKeywordStart(at, end);
            continue;
        }
        const std::size_t crAt = lfAt - 1;
        const std::string_view line(reinterpret_cast<const char*>(block) + at, crAt - at);
        LineKeywordStarts starts;
        if (keywordAt < crAt) {
            starts.marked = true;
            starts.first = keywordAt - at;
            keywordAt = marks.firstKeywordStart(keywordAt + 1, end);
            starts.next = std::min(keywordAt, crAt) - at;
        }
        at = lfAt + 1;
        source.takeUpTo(at);  // read, as readLine would have, before its result is written
        convertLineInBlock(line, starts, output);
    }
    return true;
}

}  // namespace

void convertSource(textfile::FileTable& files, int sourceFile, int outputFile, TextLine& line,
                   TextLine& rewritten) {
    textfile::FileTable::BlockFiles both(files, sourceFile, outputFile);
    std::optional<MarkedBlock> marked;
    do {
        files.readLine(sourceFile, line);
        convertLine(files, outputFile, line, rewritten);
        // The lines that lie whole in their block, as long as blocks of them come.
        while (!files.atEndOfData(sourceFile) && both.usable()) {
            if (!marked) marked.emplace(both.source());
            if (!convertBlockLines(both.source(), both.output(), *marked)) break;
        }
    } while (!files.atEndOfData(sourceFile));
}

}  // namespace tolmar::conversion
