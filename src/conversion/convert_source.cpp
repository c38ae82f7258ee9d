#include "conversion/convert_source.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "conversion/block_marking.h"
#include "conversion/line_rules.h"
#include "conversion/line_rules_in_block.h"
#include "conversion/text_operations.h"
#include "textfile/file_table.h"
#include "textfile/open_file.h"

// How a block flows through the run's loop (the hot path):
//
//   source.block()             512 bytes read by the file layer (refill)
//     -> MarkedKeywords        one pass (markBlock16/32): the keyword starts
//     -> convertBlockLines     the line with the next keyword start and
//                              the run of lines before it, in one step:
//                              source.takeLinesThrough; the run
//                              -> output.appendBytes at once, the line
//                              -> convertLineInBlock -> output.appendLine
//                              (head, tail, CR LF); where they are not
//                              both whole in the block, the run by
//                              source.takeWholeLines and the line by
//                              source.takeLine (joined over the block end)
//     -> output block full     written out by the file layer (writeOut)
//
// The file layer marks where the block's lines end and which bytes in it
// are odd; it gives the loop only lines that readLine would give unchanged.
// Any other line (an odd byte in it, or running over more than one block
// end) is left to readLine and convertLine, one line at a time. Each step
// calls down into the file layer; nothing calls back up.

namespace tolmar::conversion {

namespace {

static_assert(BlockMarks::capacity == textfile::OpenFile::bufferSize);
static_assert(BlockMarks::scanReach <= textfile::OpenFile::blockReach);

// The keyword starts of the source's block read, marked once for each
// block, and the first one not yet passed.
class MarkedKeywords {
    static constexpr char layerCallLetter = ruleKeywords.layerCall().text()[0];
    static_assert(layerCallLetter != ruleKeywords.refPoint().text()[0]);
    static bool startsLayerCall(char first) {
        return detail::upperCaseForm[static_cast<unsigned char>(first)] == layerCallLetter;
    }

public:
    explicit MarkedKeywords(const textfile::OpenFile& source) : source_(source) {}

    // The keyword starts from the source's next byte on, in order, and a
    // place behind the block's end behind them. The loop walks them with a
    // cursor of its own, which stays in a register while the lines are
    // copied.
    const std::uint16_t* next() {
        const std::size_t at = source_.blockPosition();
        markBlockRead();
        while (marks_.starts[next_] < at) ++next_;
        return &marks_.starts[next_];
    }

    // Which keywords line holds, whose starts (if it lies in the block) are
    // the first ones from start on; start is moved behind them. A line that
    // lies in the block has all its starts marked, and the two keywords'
    // first letters differ, so the first byte of each start tells which
    // keyword it is.
    static KeywordsHeld heldIn(const textfile::OpenFile::BlockLine& line, const std::uint16_t*& start) {
        return heldBehind(line, start, KeywordsHeld{});
    }
    // heldIn for a line joined from two blocks, which began at lineAt in
    // the block before, taken while the marks are still that block's: its
    // starts from start on all lie in the part carried from there. The
    // starts of the part from the block read now are those before the
    // line's end there, marked here. Only a keyword over the seam is in
    // neither. start is left at the first start behind the line.
    KeywordsHeld heldInJoined(const textfile::OpenFile::BlockLine& line, std::size_t lineAt,
                              const std::uint16_t*& start) {
        KeywordsHeld held;
        for (; *start != BlockMarks::noStart; ++start) addStartAt(line.text[*start - lineAt], held);
        const std::size_t seam = line.carried;
        if (seam == line.text.size()) {
            start = next();
            return held;
        }
        const KeywordsHeld over = holdsKeywordsOver(line.text, seam, ruleKeywords);
        held.layerCall |= over.layerCall;
        held.refPoint |= over.refPoint;
        markBlockRead();
        const char* const part = line.text.data() + seam;
        const std::size_t partSize = line.text.size() - seam;
        for (start = marks_.starts.data(); *start < partSize; ++start) addStartAt(part[*start], held);
        return held;
    }
    // heldIn for a line of the block that holds the start at start.
    static KeywordsHeld heldInFrom(const textfile::OpenFile::BlockLine& line, const std::uint16_t*& start) {
        const bool layerCall = startsLayerCall(line.text[*start++ - line.start]);
        return heldBehind(line, start, KeywordsHeld{layerCall, !layerCall});
    }

private:
    // The block read marked, once.
    void markBlockRead() {
        if (markedBlock_ == source_.blocksRead()) return;
        marking_(source_.block(), source_.blockSize(), marks_);
        markedBlock_ = source_.blocksRead();
        next_ = 0;
    }
    // held, with the keyword whose start is first added.
    static void addStartAt(char first, KeywordsHeld& held) {
        const bool layerCall = startsLayerCall(first);
        held.layerCall |= layerCall;
        held.refPoint |= !layerCall;
    }
    // held, with the keywords of the starts of line from start on added.
    static KeywordsHeld heldBehind(const textfile::OpenFile::BlockLine& line, const std::uint16_t*& start,
                                   KeywordsHeld held) {
        const std::size_t lineEnd = line.start + line.text.size();
        for (; *start < lineEnd; ++start) addStartAt(line.text[*start - line.start], held);
        return held;
    }

    const textfile::OpenFile& source_;
    const BlockMarking marking_ = widestMarking();
    std::uint64_t markedBlock_ = ~std::uint64_t{0};
    BlockMarks marks_;
    std::size_t next_ = 0;  // in marks_.starts, at or before the first start not passed
};

// Converts the lines that follow in the source's block read, as readLine,
// convertLine and writeLine would take them one after the other: the lines
// before the next keyword start are copied as one piece, the line with it
// goes to the rules. True when the block was used up; false when the next
// line is one for readLine.
bool convertBlockLines(textfile::OpenFile& source, textfile::OpenFile& output, MarkedKeywords& keywords) {
    const auto append = [&](std::string_view lines) {
        if (!lines.empty()) output.appendBytes(reinterpret_cast<const std::uint8_t*>(lines.data()), lines.size());
    };
    const std::uint16_t* start = keywords.next();
    while (source.blockPosition() != source.blockSize()) {
        const std::size_t keywordAt = *start;
        // Nearly always the line with the keyword and the run before it lie
        // whole in the block, found in one step.
        std::string_view run;
        textfile::OpenFile::BlockLine line;
        KeywordsHeld held;
        if (source.takeLinesThrough(keywordAt, run, line)) [[likely]] {
            held = MarkedKeywords::heldInFrom(line, start);
        } else {
            // The run goes out before the next line is taken: taking it may
            // read the next block over this one.
            append(source.takeWholeLines(keywordAt));
            if (source.blockPosition() == source.blockSize()) break;
            // The next line holds the keyword, or is not whole in the block.
            const std::size_t lineAt = source.blockPosition();
            const std::optional<textfile::OpenFile::BlockLine> taken = source.takeLine();
            if (!taken) return false;
            line = *taken;
            if (line.start == textfile::OpenFile::BlockLine::joined) [[unlikely]]
                held = keywords.heldInJoined(line, lineAt, start);
            else
                held = MarkedKeywords::heldIn(line, start);
        }
        append(run);
        // One call of the rules in the loop, which keeps them inline.
        convertLineInBlock(line.text, held, output);
    }
    return true;
}

}  // namespace

void convertSource(textfile::FileTable& files, int sourceFile, int outputFile, TextLine& line,
                   TextLine& rewritten) {
    textfile::FileTable::BlockFiles both(files, sourceFile, outputFile);
    std::optional<MarkedKeywords> keywords;
    do {
        files.readLine(sourceFile, line);
        convertLine(files, outputFile, line, rewritten);
        // The lines that lie whole in their block, as long as blocks of them
        // come. Once the files are usable the source asked at the end of each
        // block is the table's entry itself, not looked up again.
        if (!files.atEndOfData(sourceFile) && both.usable()) {
            if (!keywords) keywords.emplace(both.source());
            textfile::OpenFile& source = both.source();
            while (convertBlockLines(source, both.output(), *keywords) && !source.atEndOfData() && both.usable()) {
            }
        }
    } while (!files.atEndOfData(sourceFile));
}

}  // namespace tolmar::conversion
