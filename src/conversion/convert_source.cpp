#include "conversion/convert_source.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "conversion/line_rules.h"
#include "conversion/rule_place.h"
#include "textfile/file_table.h"
#include "textfile/open_file.h"

namespace tolmar::conversion {

namespace {

// The marks of the source's block read, made once for each block.
class MarkedBlock {
public:
    explicit MarkedBlock(const textfile::OpenFile& source) : source_(source) {}

    // Marks the block read where it is not marked yet; true where it was.
    bool update() {
        if (markedBlock_ == source_.blocksRead()) return false;
        marking_(source_.block(), source_.blockSize(), marks_);
        firstStop_ = marks_.firstStop(0, source_.blockSize());
        markedBlock_ = source_.blocksRead();
        return true;
    }
    bool current() const { return markedBlock_ == source_.blocksRead(); }
    const textfile::BlockLines& marks() const { return marks_; }
    // marks().firstStop, at once while no stop lies before at.
    std::size_t firstStop(std::size_t at, std::size_t end) const {
        return at <= firstStop_ ? std::min(firstStop_, end) : marks_.firstStop(at, end);
    }

private:
    const textfile::OpenFile& source_;
    const BlockMarking marking_ = widestMarking();
    std::uint64_t markedBlock_ = ~std::uint64_t{0};
    textfile::BlockLines marks_;
    std::size_t firstStop_ = 0;  // the block's first stop (or its size): most blocks have none
};

// Takes the lines that follow in the source's block read, as readLine,
// convertLine and writeLine would take them one after the other: runs of
// lines without a rule place are copied as one piece, a line with one goes
// to the rules. Only lines that end with CR LF inside the block and hold no
// NUL, lone CR or LF, or 0x1A are taken; a line that runs from the block's
// end into the next block is taken too where it ends there with CR LF (or
// its CR is the block's last byte, or the data ends). True when the block
// was used up; false when the next line is one for readLine.
bool convertBlockLines(textfile::OpenFile& source, textfile::OpenFile& output, MarkedBlock& marked) {
    marked.update();
    const textfile::BlockLines& marks = marked.marks();
    const std::uint8_t* block = source.block();
    std::size_t end = source.blockSize();
    std::size_t at = source.blockPosition();
    // The first place at or after where it was last sought from; it still
    // holds while it lies ahead.
    std::size_t place = marks.firstPlace(at, end);
    while (at != end) {
        if (marked.update()) {
            block = source.block();
            end = source.blockSize();
            place = marks.firstPlace(at, end);
        } else if (place < at) {
            place = marks.firstPlace(at, end);
        }
        // A place at the start of the next line (behind at most an indent)
        // and in it: no plain line before it, where every line needs the
        // rules. Otherwise the lines that end with CR LF before the first
        // stop and before the place are plain; a line cut by the block's
        // end is not.
        std::size_t lfAt = end;
        if (place - at >= 16 || (lfAt = marks.firstLineEnd(at, end)) < place) {
            const std::size_t plainEnd = marks.behindLastLineEnd(at, marked.firstStop(at, place));
            if (plainEnd != at) {
                // Read, as readLine would have read these lines before writing them.
                source.takeUpTo(plainEnd);
                output.appendBytes(block + at, plainEnd - at);
                at = plainEnd;
                if (at == end) return true;
            }
            lfAt = marks.firstLineEnd(at, end);
        }
        // The next line holds the place or a stop, or runs past the block's
        // end.
        if (const std::size_t stop = marked.firstStop(at, lfAt); stop < lfAt || lfAt == end) {
            if (stop < end - 1 || (stop == end - 1 && block[stop] != textfile::cr)) return false;
            std::optional<std::string_view> line = source.carryLineAcross();
            if (!line) {
                // The line goes on in the next block: taken where it ends
                // there with CR LF before any stop.
                marked.update();
                const std::size_t nextEnd = source.blockSize();
                const std::size_t nextLf = marks.firstLineEnd(0, nextEnd);
                if (nextLf == nextEnd || marked.firstStop(0, nextLf) < nextLf) return false;
                line = source.joinCarriedLine(nextLf);
            }
            convertLineInBlock(*line, LinePlaces{}, output);
            block = source.block();
            end = source.blockSize();
            at = source.blockPosition();
            // In the next block, marked already where the line ended there.
            if (marked.current()) place = marks.firstPlace(at, end);
            continue;
        }
        const std::size_t crAt = lfAt - 1;
        const std::string_view line(reinterpret_cast<const char*>(block) + at, crAt - at);
        LinePlaces places;
        if (place < crAt) {
            places.known = true;
            places.first = place - at;
            place = marks.firstPlace(place + 1, end);
            places.next = std::min(place, crAt) - at;
        }
        at = lfAt + 1;
        source.takeUpTo(at);  // read, as readLine would have, before its result is written
        convertLineInBlock(line, places, output);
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
