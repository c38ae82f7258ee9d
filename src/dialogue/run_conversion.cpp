#include "dialogue/run_conversion.h"

#include <array>
#include <string_view>

#include "console/console.h"
#include "conversion/convert_source.h"
#include "textfile/file_table.h"

namespace tolmar::dialogue {
namespace {

using conversion::outputFile;
using conversion::outputName;
using conversion::sourceFile;

constexpr std::string_view promptText = "Datei ";

// Code page 437: \x84 a-umlaut, \x81 u-umlaut, \xE1 sharp s. The blanks at
// the ends of some rows are part of the screen as it has always looked.
constexpr std::array<std::string_view, 18> banner{
    "",
    "",
    "           Programm zum \x84ndern von Refpoint und Layer in SCM-Dateien  ",
    "                       von Quendelmarkhausen ",
    "                            Januar 2001",
    "",
    "",
    "       In den LayerCall-Anweisungen wird die Layer-Nummer durch ",
    "       den Eintrag NewNr ersetzt, der dann per Hand durch die ",
    "       richtige Zahl f\x81r den FS2000 ersetzt werden mu\xE1",
    "   F\x81r den FS2000 mu\xE1 dies ein Vielfaches von 4 sein, als 4,8,12, usw.)",
    "",
    "       In die RefPoint-Anweisung wird  E= 0.0 eingef\x81gt um leicht",
    "       von RefPoint( 7 ...) zu RefPoint( 2...) wechseln zu k\x94nnen.",
    "",
    "               Ausgabe erfolgt in die Datei  OUTPUT.SCA",
    "",
    "",
};

constexpr std::string_view finished = "                                 FERTIG!";

void showEmptyLines(console::Console& console, int count) {
    for (int i = 0; i < count; ++i) {
        console.showLine(TextLine{});
    }
}

}  // namespace

void runConversion(console::Console& console, textfile::FileTable& files) {
    console.clearScreen();
    for (std::string_view row : banner) {
        console.showLine(TextLine{row});
    }
    const TextLine sourceName = console.promptAnswer(TextLine{promptText});

    files.openForReading(sourceFile, sourceName);
    console.clearScreen();
    showEmptyLines(console, 1);
    files.openForWriting(outputFile, TextLine{outputName});

    // The line read and the line rewritten are used again and again: their
    // storage grows to the longest line of the source, never once per line.
    TextLine line;
    TextLine rewritten;
    conversion::convertSource(files, sourceFile, outputFile, line, rewritten);

    files.closeAll();

    console.clearScreen();
    showEmptyLines(console, 6);
    console.showLine(TextLine{finished});
    showEmptyLines(console, 3);
}

}  // namespace tolmar::dialogue
