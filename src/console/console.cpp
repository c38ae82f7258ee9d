#include "console/console.h"

#include <new>

#include "common/error_text.h"
#include "common/run_error.h"
#include "console/answer_text.h"

namespace tolmar::console {
namespace {

// No room for the answer: the text of error 14, though no error is raised.
constexpr int outOfStringSpace = 14;
constexpr std::string_view correctInputText = "Eingabe korrigieren";
constexpr std::string_view interruptedText = "*Unterbrochen*";

ConsoleState initialState(host::Terminal* terminal, host::StandardStreams& streams) {
    const host::TerminalSize size = terminal != nullptr ? terminal->size() : host::TerminalSize{};
    ConsoleState state = makeConsoleState(size.rows, size.columns);
    state.inputIsConsole = streams.inputIsTerminal();
    state.outputIsConsole = streams.outputIsTerminal() && terminal != nullptr;
    return state;
}

}  // namespace

// state_ is declared before screen_, so it is filled by the time screen_ takes it. The redraw
// callback holds this, so it must be cleared before the object goes, which the destructor does.
Console::Console(host::Terminal* terminal, host::Keyboard* keyboard, host::StandardStreams& streams)
    : state_(initialState(terminal, streams)),
      screen_(state_, terminal),
      terminal_(terminal),
      keyboard_(keyboard),
      streams_(streams) {
    // After a stop the terminal shows what others drew; the model is drawn anew.
    if (terminal_ != nullptr) terminal_->setRedraw([this] { screen_.redraw(); });
}

Console::~Console() {
    if (terminal_ != nullptr) terminal_->setRedraw({});
}

const ConsoleState& Console::state() const { return state_; }
bool Console::inputIsConsole() const { return state_.inputIsConsole; }
bool Console::outputIsConsole() const { return state_.outputIsConsole; }

bool Console::keysFromKeyboard() const { return state_.inputIsConsole && keyboard_ != nullptr; }

// On the screen control bytes show as glyphs, since putBytes interprets nothing; writeOutput is
// the call that obeys CR, LF, tab and bell.
void Console::writeText(std::string_view bytes) {
    if (state_.outputIsConsole) {
        screen_.putBytes(bytes);
        return;
    }
    streams_.writeOutput(bytes);
    for (char c : bytes) {
        if (c == '\t') {
            // Columns count from 1, so tab stops are 9, 17, 25: from column 5 this adds 8 - 4 = 4
            // and lands on 9.
            outputColumn_ += 8 - (outputColumn_ - 1) % 8;
        } else {
            ++outputColumn_;
        }
    }
}

void Console::lineEnd() {
    if (state_.outputIsConsole) {
        screen_.lineEnd();
        return;
    }
    streams_.writeOutput("\r\n");
    outputColumn_ = 1;
}

void Console::bell() {
    if (state_.outputIsConsole) {
        screen_.bell();
        return;
    }
    streams_.writeOutput("\x07");
    // Whoever types at the terminal should hear it too.
    if (keysFromKeyboard()) screen_.bell();
}

// What is drawn goes out at the end of each operation: the conversion may
// wait a long time for its source (a pipe, the keyboard device), and the
// screen must show where the run stands meanwhile.
void Console::present() {
    screen_.flushRun();
    if (terminal_ != nullptr) terminal_->flush();
}

void Console::clearScreen() {
    screen_.hideCursor();
    screen_.clear();
    present();
}

// A text too long for the rest of the row starts on a new one: at column 71 of 80, ten bytes fit
// and eleven do not. At column 1 no line end comes first, as a fresh row would give no more room.
void Console::showLine(const TextLine& text) {
    const int column = state_.outputIsConsole ? state_.cursorColumn : outputColumn_;
    if (column != 1 && static_cast<long>(text.size()) > state_.columns - column + 1) lineEnd();
    writeText(text);
    lineEnd();
    present();
}

void Console::writeOutput(std::string_view bytes) {
    if (state_.outputIsConsole) {
        screen_.putOutputBytes(bytes);
        screen_.flushRun();
        if (terminal_ != nullptr) terminal_->flush();
        return;
    }
    if (terminal_ != nullptr) terminal_->flush();
    streams_.writeOutput(bytes);
}

// Must ask the same source that nextKey reads, or typeAnswer would enter the typed-ahead bytes at
// the wrong moment.
bool Console::keyWaiting() {
    return keysFromKeyboard() ? keyboard_->keyWaiting() : streams_.inputWaiting();
}

EditKey Console::nextKey(bool shown, CursorForm form) {
    const bool waiting = keyWaiting();
    if (shown && !waiting) screen_.showCursor(form);
    present();
    EditKey key;
    if (keysFromKeyboard()) {
        const auto read = keyboard_->readKey();
        screen_.hideCursor();  // also while the report of an ended input is written
        if (!read) throw RunError(62, Site::keyboard);
        key = editKeyFor(*read);
    } else {
        const auto read = streams_.readInputByte();
        screen_.hideCursor();
        if (!read) throw RunError(62, Site::promptAnswer);
        key = editKeyForByte(*read);
    }
    return key;
}

TextLine Console::typeAnswer() {
    // The answer is drawn where the keys come from the keyboard or where
    // standard output is the screen, unless the terminal shows what is typed
    // on it itself; the cursor is shown there either way.
    const bool onScreen = terminal_ != nullptr && (state_.inputIsConsole || state_.outputIsConsole);
    const bool echoed = onScreen && keysFromKeyboard() && terminal_->showsTypedLine();
    const bool shown = onScreen && !echoed;
    // Where the terminal shows the typed line, its line holds the prompt up
    // to where the answer begins, the blank included, keys typed ahead or not.
    if (echoed) screen_.showCursor(CursorForm::overwrite);
    AnswerLine line;
    line.bytes.reserve(maxAnswerLength);
    line.typedAhead.reserve(maxTypedAhead);
    AnswerDisplay display(screen_);

    const auto draw = [&](const Edit& edit) {
        if (shown && edit.change) display.redisplay(line, edit.change->from, edit.change->oldLength);
        if (shown && edit.moved) display.placeCursor(line);
        if (edit.bell) bell();
        if (shown && edit.keyBar) screen_.setKeyBar(!state_.keyBarShown);
    };

    for (;;) {
        if (!line.typedAhead.empty() && !keyWaiting()) draw(enterTypedAhead(line));
        const EditKey key = nextKey(onScreen, line.insertMode ? CursorForm::insert : CursorForm::overwrite);
        Edit edit = applyEditKey(line, key);
        draw(edit);
        if (edit.keyPending) {
            edit = applyEditKey(line, key);
            draw(edit);
        }
        if (edit.done) {
            if (shown) {
                const int row = state_.cursorRow;
                const int column = state_.cursorColumn;
                const long scrolls = screen_.scrollCount();
                display.rewriteToEnd(line);
                screen_.setCursor(row - static_cast<int>(screen_.scrollCount() - scrolls), column);
            }
            if (echoed) terminal_->typedLineEnded();
            if (state_.outputIsConsole) {
                screen_.lineEnd();
            } else {
                if (shown) screen_.lineEnd();
                if (terminal_ != nullptr) terminal_->flush();
                // Standard output gets the whole line as it was typed.
                streams_.writeOutput(line.bytes);
                streams_.writeOutput("\r\n");
                outputColumn_ = 1;
            }
            return line.bytes;
        }
        if (edit.interrupted) {
            if (shown) display.rewriteToEnd(line);
            if (keyboard_ != nullptr) keyboard_->discardKeys();
            writeOutput(interruptedText);
            throw Interruption{};
        }
    }
}

TextLine Console::promptAnswer(const TextLine& prompt) {
    for (;;) {
        writeText(prompt);
        writeText("? ");
        // Only a failed allocation is handled here; Interruption and RunError pass through to the
        // caller.
        try {
            const TextLine typed = typeAnswer();
            if (auto answer = readAnswer(typed)) {
                present();
                return std::move(*answer);
            }
        } catch (const std::bad_alloc&) {
            lineEnd();
            writeText(errorText(outOfStringSpace));
        }
        // After a malformed answer typeAnswer has already ended the row, so this leaves an empty
        // one; after the error text it ends that text's row.
        lineEnd();
        writeText(correctInputText);
        lineEnd();
    }
}

void Console::discardKeys() {
    if (keyboard_ != nullptr) keyboard_->discardKeys();
}

void Console::waitForKey() {
    if (terminal_ != nullptr) terminal_->flush();
    if (keyboard_ != nullptr) keyboard_->readKey();
}

void Console::pause() {
    if (terminal_ != nullptr) terminal_->flush();
    if (keyboard_ != nullptr) keyboard_->pause();
}

void Console::endRow() {
    if (terminal_ == nullptr || state_.cursorColumn == 1) return;
    screen_.lineEnd();
    present();
}

void Console::restoreConsole() {
    if (restored_) return;
    restored_ = true;
    if (state_.keyBarShown) screen_.setKeyBar(false);
    screen_.flushRun();
    // Recorded in the model too, so that a later redraw shows the cursor in its start form instead
    // of hiding it.
    state_.cursorShown = true;
    state_.cursorForm = state_.startCursorForm;
    if (terminal_ != nullptr) {
        terminal_->restore(state_.cursorRow, state_.cursorColumn > state_.columns ? state_.columns : state_.cursorColumn);
    }
}

}  // namespace tolmar::console
