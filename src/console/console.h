#pragma once

// The console dialogue: the screen model, showing lines, the prompted answer
// with its line editor, and putting the console back at the end.

#include <string_view>

#include "common/text_line.h"
#include "console/console_state.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "host/keyboard_interface.h"
#include "host/terminal_interface.h"

namespace tolmar::console {

class Console {
public:
    // terminal and keyboard are null where the run has no terminal at all;
    // then nothing is drawn and the answer comes from standard input. The
    // size, the cursor's start form and the two flags are taken here, once.
    Console(host::Terminal* terminal, host::Keyboard* keyboard, host::StandardStreams& streams);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void clearScreen();
    void showLine(const TextLine& text);
    // Shows the prompt, "?" and a blank, lets the user type one answer and
    // returns it. Raises Interruption on Ctrl-C/Ctrl-Break, RunError 62 when
    // redirected standard input ends first.
    TextLine promptAnswer(const TextLine& prompt);
    // Writes bytes to standard output. Where standard output is the screen
    // they show at the cursor as glyphs, CR going to column 1 and LF to the
    // next row (scrolling the text window).
    void writeOutput(std::string_view bytes);
    // Discards every key waiting to be read.
    void discardKeys();
    // Waits for one key, any key, Ctrl-C included; not echoed.
    void waitForKey();
    // A short pause (the one before the key prompt waits).
    void pause();
    void restoreConsole();
    // A line end on the screen unless the cursor starts a row: before the
    // program ends where no text of its own ends the row (a signal), so that
    // what the shell writes next stands on a row of its own.
    void endRow();

    bool inputIsConsole() const;
    bool outputIsConsole() const;
    const ConsoleState& state() const;

private:
    void present();
    void writeText(std::string_view bytes);
    void lineEnd();
    void bell();
    TextLine typeAnswer();
    EditKey nextKey(bool shown, CursorForm form);
    bool keyWaiting();
    bool keysFromKeyboard() const;

    ConsoleState state_;
    Screen screen_;
    host::Terminal* terminal_;
    host::Keyboard* keyboard_;
    host::StandardStreams& streams_;
    int outputColumn_ = 1;  // column of standard output where it is not the screen
    bool restored_ = false;
};

}  // namespace tolmar::console
