#include "conversion/line_rules.h"

#include <array>
#include <cstring>
#include <string_view>

#include "common/run_error.h"
#include "conversion/line_rules_in_block.h"
#include "conversion/text_operations.h"
#include "textfile/file_table.h"
#include "textfile/open_file.h"

namespace tolmar::conversion {

using namespace rule_steps;

namespace {

// Room in rewritten for what the rules make of a line of lineSize bytes.
void makeRoom(TextLine& rewritten, std::size_t lineSize) {
    if (rewritten.size() < lineSize + rewrittenGrowth)
        growLine(Site::convertLine, [&] { rewritten.resize(lineSize + rewrittenGrowth); });
}

}  // namespace

namespace rule_steps {

void convertBothInBlock(std::string_view line, textfile::OpenFile& output) {
    const KeywordsHeld held{true, true};
    const auto write = [&](std::string_view head, std::string_view tail) { output.appendLine(head, tail); };
    constexpr std::size_t longestInBlocks = 2 * textfile::OpenFile::bufferSize;
    std::array<char, longestInBlocks + rewrittenGrowth> scratch;
    if (line.size() <= longestInBlocks) {
        applyRules(line, held, scratch.data(), write);
    } else {
        // Not from the blocks after all: room made as for any line.
        TextLine rewritten;
        makeRoom(rewritten, line.size());
        applyRules(line, held, rewritten.data(), write);
    }
}

}  // namespace rule_steps

void convertLine(textfile::FileTable& files, int fileNumber, const TextLine& line, TextLine& rewritten) {
    const KeywordsHeld held = holdsKeywords(line, keywords);
    // Most lines hold neither keyword: they are written as read, uncopied.
    if (!held.layerCall && !held.refPoint) {
        files.writeLine(fileNumber, line);
        return;
    }
    makeRoom(rewritten, line.size());
    char* const scratch = rewritten.data();
    applyRules(line, held, scratch, [&](std::string_view head, std::string_view tail) {
        if (tail.empty()) {
            files.writeLine(fileNumber, head);
            return;
        }
        // head and tail made one line in rewritten (head may stand there already).
        if (head.data() != scratch) std::memcpy(scratch, head.data(), head.size());
        std::memcpy(scratch + head.size(), tail.data(), tail.size());
        files.writeLine(fileNumber, std::string_view(scratch, head.size() + tail.size()));
    });
}

}  // namespace tolmar::conversion
