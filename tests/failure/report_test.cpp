/*
 * Pins the German error texts and the layout of the failure report. The first two tests ask
 * errorText alone: a fixed text for each listed number, one fallback for the rest. The others
 * build a RunError from a number and a Site, pass it to failureReport and compare all or part of
 * the string, so that wording, spacing, line ends and the address derived from the Site stay as
 * they are.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/run_error.h"
#include "common/error_text.h"
#include "failure/report.h"

namespace tolmar {
namespace {

TEST(ErrorText, EveryNumberHasItsText) {
    struct Case {
        int number;
        const char* text;
    };
    // Bytes from \x80 up are code page 437. A literal is split where the next letter is a hex
    // digit: \x81 followed by b would otherwise be read as one longer escape.
    const Case cases[] = {
        {5, "Funktionsaufruf unzul\x84ssig"},
        {7, "Nicht gen\x81gend Speicher"},
        {14, "Speicher f\x81r Zeichenfolge nicht ausreichend"},
        {24, "Zeit\x81" "berschreitung am Ger\x84t aufgetreten"},
        {25, "Ger\x84tefehler"},
        {52, "Dateiname oder -nummer falsch"},
        {53, "Datei nicht gefunden"},
        {54, "Dateizugriffsmodus falsch"},
        {55, "Datei bereits ge\x94" "ffnet"},
        {57, "Ger\x84te-E/A-Fehler"},
        {61, "Diskette/Festplatte voll"},
        {62, "Eingabe \x81" "ber das Ende der Datei hinaus"},
        {64, "Dateiname falsch"},
        {67, "Zu viele Dateien"},
        {68, "Ger\x84t nicht verf\x81gbar"},
        {69, "\x9A" "berlauf des Kommunikationspuffers"},
        {70, "Zugriff verweigert"},
        {71, "Diskette nicht bereit"},
        {72, "Datentr\x84gerfehler"},
        {75, "Pfad/Datei-Zugriffsfehler"},
        {76, "Pfad nicht gefunden"},
        {80, "Leistungsmerkmal entfernt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorText(c.number), c.text) << "error " << c.number;
    }
}

TEST(ErrorText, NumbersWithoutTextGetTheFallback) {
    // Values at the gaps and edges of the table above: 6 lies between 5 and 7, 51 just below 52,
    // 81 just above 80.
    for (int number : {0, 1, 6, 51, 81, 255, -1}) {
        EXPECT_EQ(errorText(number), "Fehler kann nicht ausgegeben werden") << number;
    }
}

TEST(FailureReport, FileNotFoundReadsAsOneLineWithLocation) {
    const std::string report = failure::failureReport(RunError(53, Site::openForReading));
    const std::string line =
        "Datei nicht gefunden in Zeile Keine Zeilennummer in Modul TOLMAR   an Adresse ";
    // At 78 characters the line leaves two columns of an 80-column row, so on the screen the
    // address splits into "00" and "00:0120".
    ASSERT_EQ(line.size(), 78u);
    EXPECT_EQ(report, "\r\n" + line + "0000:0120\r\n");
}

TEST(FailureReport, LocationIsFourUpperCaseHexDigitsEach) {
    // The named sites checked below have no letters in their numbers, so a cast value supplies
    // them.
    const std::string report = failure::failureReport(RunError(61, static_cast<Site>(0xAB0C)));
    // Eleven characters: nine for the address and two for the line end.
    EXPECT_EQ(report.substr(report.size() - 11), "0000:AB0C\r\n");
    EXPECT_EQ(report.substr(0, 27), "\r\nDiskette/Festplatte voll ");
}

TEST(FailureReport, EachSiteKeepsItsNumber) {
    // Users quote these numbers; a new operation takes a new one.
    struct Case {
        Site site;
        const char* name;
        const char* location;
    };
    const Case cases[] = {
        {Site::unknown, "unknown", "0000:0000"},
        {Site::normaliseFileName, "normaliseFileName", "0000:0110"},
        {Site::openForReading, "openForReading", "0000:0120"},
        {Site::openForWriting, "openForWriting", "0000:0130"},
        {Site::readLine, "readLine", "0000:0140"},
        {Site::atEndOfData, "atEndOfData", "0000:0150"},
        {Site::writeLine, "writeLine", "0000:0160"},
        {Site::closeAll, "closeAll", "0000:0170"},
        {Site::convertLine, "convertLine", "0000:0210"},
        {Site::promptAnswer, "promptAnswer", "0000:0310"},
        {Site::keyboard, "keyboard", "0000:0320"},
    };
    for (const Case& c : cases) {
        // Error 5 is just a filler, since the comparison looks at the end of the report and not at
        // its text.
        const std::string report = failure::failureReport(RunError(5, c.site));
        EXPECT_EQ(report.substr(report.size() - 11), std::string(c.location) + "\r\n") << c.name;
    }
}

TEST(FailureReport, UnknownNumberKeepsTheRestOfTheReport) {
    // The table has no 99, so the fallback takes the place of the error text while the rest, with
    // both line ends, is unchanged.
    EXPECT_EQ(failure::failureReport(RunError(99, Site::unknown)),
              "\r\nFehler kann nicht ausgegeben werden in Zeile Keine Zeilennummer in Modul "
              "TOLMAR   an Adresse 0000:0000\r\n");
}

}  // namespace
}  // namespace tolmar
