// Arbitrary bytes from a terminal, decoded into keys by the key decoder,
// go through applyEditKey, the line editor's edit function, and drive the
// prompt on a fake terminal. Standard output is redirected, so at each Enter
// the whole typed line arrives there as one write.
//
// Checked of every edit: the answer never holds more than 255 bytes, nor
// the keys typed ahead more than 16; the position stays within the answer;
// the bytes before the range an edit names to be written anew, and every
// byte of an edit that names none, are as they were. Checked of the prompt:
// the decoder always makes progress within its input; the cursor, at every
// wait, stands on the position the edits give; the answer, the typed lines
// and how the prompt ended are those of the edits; only Interruption or
// RunError 62 (the keys ran out) leave the prompt; the terminal shows what
// the screen model holds.
//
// The first input byte is a mask of the waits at which the typist keeps
// typing (plain characters then gather into groups); the rest are the bytes
// the terminal sends.
//
// One terminal, keyboard and output serve every input and are put back to
// their start for each, so that an input allocates next to nothing once
// their buffers have grown. The terminal starts blank, as a cleared screen
// is, beside a new console's blank model: the prompt is typed on that, and
// no clearing is drawn for each input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/run_error.h"
#include "console/answer_text.h"
#include "console/console.h"
#include "console/line_editor.h"
#include "fuzz_check.h"
#include "host/key_decoder.h"
#include "support/fake_terminal.h"

using namespace tolmar;

namespace {

constexpr int rows = 25;
constexpr int columns = 80;

// Standard output that keeps each write apart: the writes in one buffer,
// with where each ends.
class ChunkStreams final : public host::StandardStreams {
public:
    bool inputIsTerminal() const override { return true; }
    bool outputIsTerminal() const override { return false; }
    std::optional<std::uint8_t> readInputByte() override { return std::nullopt; }
    bool inputWaiting() override { return false; }
    void writeOutput(std::string_view bytes) override {
        written_.append(bytes);
        ends_.push_back(written_.size());
    }

    void clear() {
        written_.clear();
        ends_.clear();
    }
    std::size_t count() const { return ends_.size(); }
    std::string_view chunk(std::size_t i) const {
        const std::size_t from = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(written_).substr(from, ends_[i] - from);
    }

private:
    std::string written_;
    std::vector<std::size_t> ends_;
};

void decodeAll(std::string_view bytes, std::vector<host::Key>& keys) {
    keys.clear();
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::string_view rest = bytes.substr(at);
        std::optional<host::DecodedKey> decoded = host::decodeKey(rest, false);
        // No more bytes come within the short wait: the key is complete.
        if (!decoded) decoded = host::decodeKey(rest, true);
        FUZZ_CHECK(decoded.has_value());
        FUZZ_CHECK(decoded->consumed >= 1 && decoded->consumed <= rest.size());
        if (!decoded->dropped) keys.push_back(decoded->key);  // the keyboard drops the terminal's reports
        at += decoded->consumed;
    }
}

// When the typist goes on typing: only plain characters are typed ahead;
// every other key, and the first key of each answer, is met with the cursor
// shown.
bool typedOn(const std::vector<host::Key>& keys, std::size_t index, bool startOfAnswer, std::uint8_t mask) {
    if (index >= keys.size() || startOfAnswer) return false;
    if (console::editKeyFor(keys[index]).action != console::EditAction::plain) return false;
    return ((mask >> (index % 8)) & 1) != 0;
}

class TerminalKeys final : public host::Keyboard {
public:
    TerminalKeys(const std::vector<host::Key>& keys, const testing::FakeTerminal& terminal)
        : keys_(keys), terminal_(terminal) {}

    // Ready for the keys of a new input.
    void start(std::uint8_t typingMask) {
        at_ = 0;
        mask_ = typingMask;
        startOfAnswer_ = true;
        anchor_ = 0;
        positions_.clear();
    }

    std::optional<host::Key> readKey() override {
        if (at_ >= keys_.size()) return std::nullopt;
        const host::Key key = keys_[at_];
        observeWait();
        ++at_;
        startOfAnswer_ = console::editKeyFor(key).action == console::EditAction::enter;
        return key;
    }
    bool keyWaiting() override { return typedOn(keys_, at_, startOfAnswer_, mask_); }
    void discardKeys() override { at_ = keys_.size(); }
    void pause() override {}

    // The position at each wait with the cursor shown.
    const std::vector<std::size_t>& positionsShown() const { return positions_; }
    long anchor() const { return anchor_; }

private:
    void observeWait() {
        const bool shown = terminal_.cursorVisible;
        FUZZ_CHECK(shown == !typedOn(keys_, at_, startOfAnswer_, mask_));
        if (!shown) return;
        FUZZ_CHECK(terminal_.cursorRow >= 1 && terminal_.cursorRow < rows);
        FUZZ_CHECK(terminal_.cursorColumn >= 1 && terminal_.cursorColumn <= columns);
        const long cell = static_cast<long>(terminal_.cursorRow - 1 + terminal_.scrolls) * columns +
                          (terminal_.cursorColumn - 1);
        if (startOfAnswer_) anchor_ = cell;
        const long position = cell - anchor_;
        FUZZ_CHECK(position >= 0 && position <= static_cast<long>(console::maxAnswerLength));
        positions_.push_back(static_cast<std::size_t>(position));
    }

    const std::vector<host::Key>& keys_;
    std::size_t at_ = 0;
    std::uint8_t mask_ = 0;
    const testing::FakeTerminal& terminal_;
    bool startOfAnswer_ = true;
    long anchor_ = 0;
    std::vector<std::size_t> positions_;
};

// One edit keeps the line within its bounds and leaves alone every byte
// that it does not ask to be written anew.
void checkEdit(const console::AnswerLine& before, const console::AnswerLine& after, const console::Edit& edit) {
    FUZZ_CHECK(after.bytes.size() <= console::maxAnswerLength);
    FUZZ_CHECK(after.position <= after.bytes.size());
    FUZZ_CHECK(after.typedAhead.size() <= console::maxTypedAhead);
    if (edit.change) {
        FUZZ_CHECK(edit.change->oldLength == before.bytes.size());
        FUZZ_CHECK(edit.change->from <= before.bytes.size() && edit.change->from <= after.bytes.size());
        FUZZ_CHECK(after.bytes.compare(0, edit.change->from, before.bytes, 0, edit.change->from) == 0);
    } else {
        FUZZ_CHECK(after.bytes == before.bytes);
    }
    if (edit.keyPending) FUZZ_CHECK(!before.typedAhead.empty() && after.typedAhead.empty());
}

// What the prompt gives, found by the edits alone, the keys typed ahead
// entering where the typist stops as the prompt lets them.
struct Expected {
    std::vector<std::string> typedLines;
    std::vector<std::size_t> positionsShown;
    std::optional<TextLine> answer;
    bool interrupted = false;
};

void editAll(const std::vector<host::Key>& keys, std::uint8_t mask, Expected& expected) {
    expected.typedLines.clear();
    expected.positionsShown.clear();
    expected.answer.reset();
    expected.interrupted = false;
    console::AnswerLine line;
    // Each edit is checked against a copy of the line before it; one copy
    // for all, so that it keeps its room.
    console::AnswerLine before;
    bool startOfAnswer = true;
    for (std::size_t i = 0;; ++i) {
        const bool typingOn = typedOn(keys, i, startOfAnswer, mask);
        if (!line.typedAhead.empty() && !typingOn) {
            before = line;
            checkEdit(before, line, console::enterTypedAhead(line));
        }
        if (i >= keys.size()) return;  // RunError 62
        if (!typingOn) expected.positionsShown.push_back(line.position);
        const console::EditKey key = console::editKeyFor(keys[i]);
        console::Edit edit;
        do {
            before = line;
            edit = console::applyEditKey(line, key);
            checkEdit(before, line, edit);
        } while (edit.keyPending);
        startOfAnswer = edit.done;
        if (edit.interrupted) {
            expected.interrupted = true;
            return;
        }
        if (edit.done) {
            expected.typedLines.push_back(line.bytes);
            expected.answer = console::readAnswer(line.bytes);
            if (expected.answer) return;
            line = console::AnswerLine{};
        }
    }
}

// The terminal shows what the screen model holds, cell by cell.
bool sameScreen(const testing::FakeTerminal& terminal, const console::ConsoleState& state) {
    for (int row = 1; row <= rows; ++row) {
        const std::string& shown = terminal.grid[static_cast<std::size_t>(row - 1)];
        for (int column = 1; column <= columns; ++column) {
            if (static_cast<std::uint8_t>(shown[static_cast<std::size_t>(column - 1)]) != state.cell(row, column).byte)
                return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static std::vector<host::Key> keys;
    static Expected expected;
    static testing::FakeTerminal terminal(rows, columns);
    static TerminalKeys keyboard(keys, terminal);
    static ChunkStreams streams;
    static std::vector<std::string_view> typedLines;
    decodeAll(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), keys);
    editAll(keys, data[0], expected);

    terminal.reset(' ');
    keyboard.start(data[0]);
    streams.clear();
    console::Console console(&terminal, &keyboard, streams);

    std::optional<TextLine> answer;
    bool interrupted = false;
    try {
        answer = console.promptAnswer("Datei ");
    } catch (const Interruption&) {
        interrupted = true;
    } catch (const RunError& error) {
        FUZZ_CHECK(error.number() == 62);
    }
    FUZZ_CHECK(answer == expected.answer);
    FUZZ_CHECK(interrupted == expected.interrupted);
    FUZZ_CHECK(keyboard.positionsShown() == expected.positionsShown);

    // Each Enter wrote the typed line to standard output, then CR LF, just
    // after the prompt's "? " and any bells.
    typedLines.clear();
    for (std::size_t i = 0; i < streams.count(); ++i) {
        if (streams.chunk(i) != "? ") continue;
        std::size_t j = i + 1;
        while (j + 1 < streams.count() && streams.chunk(j + 1) != "\r\n") ++j;
        if (j + 1 < streams.count()) typedLines.push_back(streams.chunk(j));
    }
    FUZZ_CHECK(std::equal(typedLines.begin(), typedLines.end(), expected.typedLines.begin(), expected.typedLines.end()));
    for (std::string_view line : typedLines) FUZZ_CHECK(line.size() <= console::maxAnswerLength);
    if (answer) {
        FUZZ_CHECK(!typedLines.empty());
        FUZZ_CHECK(answer->size() <= console::maxAnswerLength);
        FUZZ_CHECK(console::readAnswer(typedLines.back()) == answer);
    }
    const std::size_t lastPosition = keyboard.positionsShown().empty() ? 0 : keyboard.positionsShown().back();
    if (answer) FUZZ_CHECK(lastPosition <= typedLines.back().size());
    if (interrupted) {
        // The answer was written out to its end before "*Unterbrochen*": the
        // cursor stands just after it.
        FUZZ_CHECK(streams.count() != 0 && streams.chunk(streams.count() - 1) == "*Unterbrochen*");
        const console::ConsoleState& state = console.state();
        const long cell = static_cast<long>(state.cursorRow - 1 + terminal.scrolls) * columns + (state.cursorColumn - 1);
        const long length = cell - keyboard.anchor();
        FUZZ_CHECK(length >= static_cast<long>(lastPosition));
        FUZZ_CHECK(length <= static_cast<long>(console::maxAnswerLength));
    }

    console.restoreConsole();
    FUZZ_CHECK(terminal.restored);
    FUZZ_CHECK(sameScreen(terminal, console.state()));
    return 0;
}
