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

void Console::writeText(std::string_view bytes) {
    if (state_.outputIsConsole) {
        screen_.putBytes(bytes);
        return;
    }
    streams_.writeOutput(bytes);
    for (char c : bytes) {
        if (c == '\t') {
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

bool Console::keyWaiting() {
    return keysFromKeyboard() ? keyboard_->keyWaiting() : streams_.inputWaiting();
}

EditKey Console::nextKey(bool shown, CursorForm form) {
    const bool waiting = keyWaiting();
    if (shown && !waiting) screen_.showCursor(form);
    if (terminal_ != nullptr) terminal_->flush();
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
    // standard output is the screen.
    const bool shown = terminal_ != nullptr && (state_.inputIsConsole || state_.outputIsConsole);
    AnswerLine line;
    line.bytes.reserve(maxAnswerLength);
    line.typedAhead.reserve(maxTypedAhead);
    AnswerDisplay display(screen_);

    const auto enterTyped = [&] {
        if (line.typedAhead.empty()) return;
        Change change;
        if (enterGroup(line, line.typedAhead, change)) {
            if (shown) display.redisplay(line, change.from, change.oldLength);
        } else {
            bell();
        }
        line.typedAhead.clear();
    };
    const auto enterSpaces = [&](std::size_t count) {
        line.typedAhead.assign(count, ' ');
        enterTyped();
    };
    const auto changed = [&](std::size_t from, std::size_t oldLength) {
        if (shown) display.redisplay(line, from, oldLength);
    };
    const auto moved = [&] {
        if (shown) display.placeCursor(line);
    };

    for (;;) {
        if (!line.typedAhead.empty() && !keyWaiting()) enterTyped();
        const EditKey key = nextKey(shown, line.insertMode ? CursorForm::insert : CursorForm::overwrite);
        if (key.action == EditAction::plain) {
            if (line.typedAhead.size() == maxTypedAhead) enterTyped();
            line.typedAhead.push_back(static_cast<char>(key.byte));
            continue;
        }
        enterTyped();
        if (switchesInsertOff(key.action)) line.insertMode = false;
        const std::size_t length = line.bytes.size();
        switch (key.action) {
            case EditAction::enter: {
                if (shown) {
                    const int row = state_.cursorRow;
                    const int column = state_.cursorColumn;
                    const long scrolls = screen_.scrollCount();
                    display.rewriteToEnd(line);
                    screen_.setCursor(row - static_cast<int>(screen_.scrollCount() - scrolls), column);
                }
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
            case EditAction::interrupt:
                if (shown) display.rewriteToEnd(line);
                if (keyboard_ != nullptr) keyboard_->discardKeys();
                writeOutput(interruptedText);
                throw Interruption{};
            case EditAction::backspace:
                if (line.position > 0) {
                    line.bytes.erase(--line.position, 1);
                    changed(line.position, length);
                } else if (length > 0) {
                    line.bytes.erase(0, 1);
                    changed(0, length);
                }
                break;
            case EditAction::del:
                if (line.position < length) {
                    line.bytes.erase(line.position, 1);
                    changed(line.position, length);
                }
                break;
            case EditAction::tab:
                enterSpaces(8 - line.position % 8);
                break;
            case EditAction::toggleInsert:
                line.insertMode = !line.insertMode;
                break;
            case EditAction::left:
                if (line.position > 0) --line.position;
                moved();
                break;
            case EditAction::right:
                if (line.position < length) {
                    ++line.position;
                    moved();
                } else {
                    enterSpaces(1);
                }
                break;
            case EditAction::home:
                line.position = 0;
                moved();
                break;
            case EditAction::end:
                line.position = length;
                moved();
                break;
            case EditAction::wordLeft:
                line.position = wordLeft(line.bytes, line.position);
                moved();
                break;
            case EditAction::wordRight:
                line.position = wordRight(line.bytes, line.position);
                moved();
                break;
            case EditAction::cutToEnd:
                line.bytes.resize(line.position);
                changed(line.position, length);
                break;
            case EditAction::clearAnswer:
                line.bytes.clear();
                line.position = 0;
                changed(0, length);
                break;
            case EditAction::keyBar:
                if (shown) screen_.setKeyBar(!state_.keyBarShown);
                break;
            case EditAction::bell:
                bell();
                break;
            case EditAction::nothing:
            case EditAction::silent:
            case EditAction::plain:
                break;
        }
    }
}

TextLine Console::promptAnswer(const TextLine& prompt) {
    for (;;) {
        writeText(prompt);
        writeText("? ");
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
    state_.cursorShown = true;
    state_.cursorForm = state_.startCursorForm;
    if (terminal_ != nullptr) {
        terminal_->restore(state_.cursorRow, state_.cursorColumn > state_.columns ? state_.columns : state_.cursorColumn);
    }
}

}  // namespace tolmar::console
