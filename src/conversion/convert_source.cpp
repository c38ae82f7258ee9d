#include "conversion/convert_source.h"

#include "conversion/line_rules.h"
#include "conversion/rule_place.h"
#include "textfile/file_table.h"
#include "textfile/open_file.h"

namespace tolmar::conversion {

void convertSource(textfile::FileTable& files, int sourceFile, int outputFile, TextLine& line,
                   TextLine& rewritten) {
    static const textfile::BlockRules blockRules{widestMarking(), convertLineInBlock};
    do {
        files.readLine(sourceFile, line);
        convertLine(files, outputFile, line, rewritten);
        // The lines that lie whole in their block, as long as blocks of them come.
        while (!files.atEndOfData(sourceFile) && files.convertBlockLines(sourceFile, outputFile, blockRules)) {
        }
    } while (!files.atEndOfData(sourceFile));
}

void convertSourceLineByLine(textfile::FileTable& files, int sourceFile, int outputFile) {
    TextLine line;
    TextLine rewritten;
    do {
        files.readLine(sourceFile, line);
        convertLine(files, outputFile, line, rewritten);
    } while (!files.atEndOfData(sourceFile));
}

}  // namespace tolmar::conversion
