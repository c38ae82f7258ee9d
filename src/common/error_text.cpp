/*
 * Finds the text for an error number by walking a constant table from its start, with one fixed
 * sentence for a number not listed; the views returned point at string literals, so they stay
 * valid for the whole run.
 */
#include "common/error_text.h"

#include <array>

namespace tolmar {
namespace {

struct ErrorEntry {
    int number;
    // A hex escape takes in every hex digit behind it, so a literal is split where one follows an
    // umlaut: "\x81" "ber", since "\x81be" would be read as a single escape.
    std::string_view text;
};

// Code page 437: \x81 is u-umlaut, \x84 a-umlaut, \x94 o-umlaut, \x9A U-umlaut.
constexpr std::array<ErrorEntry, 22> errorTexts{{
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
}};

constexpr std::string_view fallbackText = "Fehler kann nicht ausgegeben werden";

}  // namespace

std::string_view errorText(int number) {
    for (const ErrorEntry& entry : errorTexts) {
        if (entry.number == number) {
            return entry.text;
        }
    }
    // Number 6, for one, has no entry and ends here.
    return fallbackText;
}

}  // namespace tolmar
