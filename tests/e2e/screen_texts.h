#pragma once

// What the end-to-end tests expect on the screen, shared by the runs of the
// Linux program and of the Windows program under Wine. Texts are code page
// 437 bytes, as PtyHarness::rowBytes gives them.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <sys/wait.h>

#include "e2e/pty_harness.h"

namespace tolmar::e2e {

inline int exitCode(std::optional<int> status) {
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// A row of the 80-column screen.
inline std::string padded(std::string text) {
    text.resize(80, ' ');
    return text;
}

inline const std::string reportTail = " in Zeile Keine Zeilennummer in Modul TOLMAR   an Adresse ";
inline const std::string keyPrompt = "Beliebige Taste zum Fortfahren dr\x81" "cken";
// The last row with the key bar shown (Ctrl-T).
inline const std::string keyBar = padded("1       2       3       4       5       6       7       8       9       10");

// Rows 1 to 18 after the start.
inline const char* const banner[18] = {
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

// Row 10 of the banner as the terminal shows it: the glyphs as UTF-8.
inline const std::string bannerRow10Utf8 = "       richtige Zahl f\xc3\xbcr den FS2000 ersetzt werden mu\xc3\x9f";

// Waits for the key prompt on the row, then presses a key until the wait
// takes one: keys that come during its pause are dropped on purpose.
inline std::optional<int> pressKeyAtKeyPrompt(PtyHarness& run, int row,
                                              std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    EXPECT_TRUE(run.waitFor([&] { return run.rowBytes(row) == padded(keyPrompt); }, timeout)) << run.output();
    std::optional<int> status;
    for (int i = 0; i < 25 && !status; ++i) {
        run.sendKeys("k");
        status = run.waitExit(std::chrono::milliseconds(200));
    }
    return status;
}

}  // namespace tolmar::e2e
