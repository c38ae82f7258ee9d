#include "conversion/convert_source.h"

#include "conversion/line_rules.h"
#include "conversion/rule_place.h"
#include "textfile/file_table.h"

namespace tolmar::conversion {

void convertSource(textfile::FileTable& files, int sourceFile, int outputFile, TextLine& line,
                   TextLine& rewritten) {
    do {
        files.readLine(sourceFile, line);
        convertLine(files, outputFile, line, rewritten);
        // The lines that need no rule, as long as whole blocks of them come.
        while (!files.atEndOfData(sourceFile) && files.copyPlainLines(sourceFile, outputFile, findRulePlace)) {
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
