/*
 * Runs the console's prompt with standard input, standard output or both redirected, and checks
 * where the answer comes from and where its echo goes. The two flags given to FakeStreams say
 * whether input and output are the console; with the first false, the bytes of the third argument
 * stand in for the keys. What goes to redirected output collects in streams.output, while drawn
 * text is looked up in the terminal's rows.
 */
#include <gtest/gtest.h>

#include "common/run_error.h"
#include "console/console.h"
#include "support/fake_keyboard.h"
#include "support/fake_terminal.h"

namespace tolmar::console {
namespace {

using testing::FakeKeyboard;
using testing::FakeStreams;
using testing::FakeTerminal;

// Gives 0 when the prompt returns an answer, so a wrongly accepted input shows up as a number
// mismatch; exceptions other than RunError pass through.
int errorNumber(Console& console) {
    try {
        console.promptAnswer("Datei ");
    } catch (const RunError& error) {
        return error.number();
    }
    return 0;
}

TEST(RedirectionTest, AnswerFromStandardInputShownOnTheScreen) {
    FakeTerminal terminal;
    FakeStreams streams(false, true, "name\r\n");
    Console console(&terminal, nullptr, streams);
    console.clearScreen();
    EXPECT_EQ(console.promptAnswer("Datei "), "name");
    EXPECT_EQ(terminal.rowText(1).substr(0, 12), "Datei ? name");
    EXPECT_EQ(streams.output, "");
}

TEST(RedirectionTest, StandardInputBytesHaveTheControlMeanings) {
    FakeTerminal terminal;
    // Esc clears, two Ctrl-] go left, Ctrl-R inserts, 0 rings, Ctrl-J ends
    // insert mode, the Tab then overwrites.
    const std::string input("xyz\x1b" "ab\x1d\x1d\x12Q\x00\x0a\x09!\r", 15);
    FakeStreams streams(false, true, input);
    Console console(&terminal, nullptr, streams);
    console.clearScreen();
    // Insert mode puts Q before "ab", then the Tab overwrites both letters with blanks up to the
    // next stop: Q, seven blanks, and "!" in the ninth place.
    EXPECT_EQ(console.promptAnswer("Datei "), "Q       !");
    EXPECT_EQ(terminal.bells, 1);  // byte 0
}

TEST(RedirectionTest, StandardInputEndingBeforeEnterIsError62) {
    // Nothing at all, a text without an end, and a text ended by LF, which is Ctrl-J here and not
    // Enter.
    for (const char* input : {"", "name", "name\n"}) {
        FakeTerminal terminal;
        FakeStreams streams(false, true, input);
        Console console(&terminal, nullptr, streams);
        console.clearScreen();
        EXPECT_EQ(errorNumber(console), 62) << input;
    }
}

TEST(RedirectionTest, InterruptionFromStandardInput) {
    FakeStreams streams(false, false, "ab\x03rest\r");
    Console console(nullptr, nullptr, streams);
    EXPECT_THROW(console.promptAnswer("Datei "), Interruption);
    // The "ab" is missing because redirected output gets the answer only once Enter completes it.
    EXPECT_EQ(streams.output, "Datei ? *Unterbrochen*");
}

TEST(RedirectionTest, NoTerminalAtAllDrawsNothingAndWritesTheAnswer) {
    // The comma makes the first answer invalid, so the prompt comes again; the quotes of the
    // second are echoed but not returned.
    FakeStreams streams(false, false, "a,b\r\"x y\"\r");
    Console console(nullptr, nullptr, streams);
    console.clearScreen();
    console.showLine("Banner");
    EXPECT_EQ(console.promptAnswer("Datei "), "x y");
    console.restoreConsole();
    EXPECT_EQ(streams.output,
              "Banner\r\nDatei ? a,b\r\n\r\nEingabe korrigieren\r\nDatei ? \"x y\"\r\n");
}

TEST(RedirectionTest, NeitherStreamTheConsoleLeavesTheTerminalUndrawnWhileTyping) {
    FakeTerminal terminal;
    FakeStreams streams(false, false, "abc\x07\x14\r");
    Console console(&terminal, nullptr, streams);
    console.clearScreen();  // still blanks the console's screen
    // Counted after the clearing, so that only writes made during the prompt, Ctrl-T included,
    // would show.
    const int writes = terminal.writes;
    EXPECT_EQ(console.promptAnswer("Datei "), "abc");
    EXPECT_EQ(terminal.writes, writes);
    EXPECT_FALSE(terminal.cursorVisible);
    // The bell goes out at once, ahead of the letters typed before it, which wait for Enter.
    EXPECT_EQ(streams.output, "Datei ? \x07" "abc\r\n");
}

TEST(RedirectionTest, KeysFromTheKeyboardWithOutputRedirected) {
    FakeTerminal terminal;
    FakeKeyboard keyboard(testing::typed("ab\x1d\x1d\r"));
    FakeStreams streams(true, false);
    Console console(&terminal, &keyboard, streams);
    console.clearScreen();
    console.showLine("Banner");
    EXPECT_EQ(console.promptAnswer("Datei "), "ab");
    // Shown on the screen while typed, the whole line on standard output,
    // the line end on both.
    EXPECT_EQ(terminal.rowText(1).substr(0, 3), "ab ");
    // Banner and prompt went to standard output only, so the typing began in row 1 and its line
    // end leads to row 2.
    EXPECT_EQ(console.state().cursorRow, 2);
    EXPECT_EQ(streams.output, "Banner\r\nDatei ? ab\r\n");
}

}  // namespace
}  // namespace tolmar::console
