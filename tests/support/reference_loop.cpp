/*
 * Takes a source through readLine, convertLine and atEndOfData with two line buffers reused
 * throughout, and separately marks a block's keyword starts by comparing places with two keywords.
 */
#include "support/reference_loop.h"

#include <algorithm>
#include <string_view>

#include "common/text_line.h"
#include "conversion/line_rules.h"
#include "conversion/text_operations.h"
#include "textfile/file_table.h"

namespace tolmar::testing {

void convertSourceLineByLine(textfile::FileTable& files, int sourceFile, int outputFile) {
    TextLine line;
    TextLine rewritten;
    // The end is asked about only after a line, so an empty source raises the error of readLine.
    do {
        files.readLine(sourceFile, line);
        conversion::convertLine(files, outputFile, line, rewritten);
    } while (!files.atEndOfData(sourceFile));
}

void markBlockPlain(const std::uint8_t* block, std::size_t size, conversion::BlockMarks& marks) {
    const std::string_view bytes(reinterpret_cast<const char*>(block),
                                 std::min(size, conversion::BlockMarks::capacity));
    const std::string_view keywords[] = {conversion::ruleKeywords.layerCall().text(),
                                         conversion::ruleKeywords.refPoint().text()};
    conversion::markKeywordsPlain(size, marks, [&](std::size_t at) {
        // The room left is tested first, so a keyword cut off by the block's end does not count.
        for (const std::string_view keyword : keywords)
            if (bytes.size() - at >= keyword.size() && conversion::detail::keywordAtPlain(bytes, at, keyword))
                return true;
        return false;
    });
}

}  // namespace tolmar::testing
