// Arbitrary bytes from a terminal, decoded into keys by the key decoder,
// drive the line editor of the prompt on a fake terminal. Standard output is
// redirected, so at each Enter the whole typed line arrives there as one
// write. Checked: the decoder always makes progress within its input; the
// answer never holds more than 255 bytes; the cursor, at every wait, stands
// on a position within the answer; only Interruption or RunError 62 (the
// keys ran out) leave the prompt; the terminal shows what the screen model
// holds.
//
// The first input byte is a mask of the waits at which the typist keeps
// typing (plain characters then gather into groups); the rest are the bytes
// the terminal sends.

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

// Standard output that keeps each write apart.
class ChunkStreams final : public host::StandardStreams {
public:
    bool inputIsTerminal() const override { return true; }
    bool outputIsTerminal() const override { return false; }
    std::optional<std::uint8_t> readInputByte() override { return std::nullopt; }
    bool inputWaiting() override { return false; }
    void writeOutput(std::string_view bytes) override { chunks.emplace_back(bytes); }

    std::vector<std::string> chunks;
};

class TerminalBytes final : public host::Keyboard {
public:
    TerminalBytes(std::string_view bytes, std::uint8_t typingMask, const testing::FakeTerminal& terminal)
        : bytes_(bytes), mask_(typingMask), terminal_(terminal) {}

    std::optional<host::Key> readKey() override {
        const std::optional<host::DecodedKey> next = peek();
        if (!next) return std::nullopt;
        const console::EditAction action = console::editKeyFor(next->key).action;
        observeWait(action);
        at_ += next->consumed;
        ++keysRead_;
        startOfAnswer_ = action == console::EditAction::enter;
        return next->key;
    }

    // Only plain characters are typed ahead; every other key, and the first
    // key of each answer, is met with the cursor shown.
    bool keyWaiting() override {
        const std::optional<host::DecodedKey> next = peek();
        if (!next || startOfAnswer_) return false;
        if (console::editKeyFor(next->key).action != console::EditAction::plain) return false;
        return ((mask_ >> (keysRead_ % 8)) & 1) != 0;
    }
    void discardKeys() override { at_ = bytes_.size(); }
    void pause() override {}

    // The position shown at the last wait before the last Enter or Ctrl-C.
    std::size_t lastPosition() const { return lastPosition_; }
    long anchor() const { return anchor_; }

private:
    std::optional<host::DecodedKey> peek() const {
        if (at_ >= bytes_.size()) return std::nullopt;
        const std::string_view rest = bytes_.substr(at_);
        std::optional<host::DecodedKey> decoded = host::decodeKey(rest, false);
        // No more bytes come within the short wait: the key is complete.
        if (!decoded) decoded = host::decodeKey(rest, true);
        FUZZ_CHECK(decoded.has_value());
        FUZZ_CHECK(decoded->consumed >= 1 && decoded->consumed <= rest.size());
        return decoded;
    }

    void observeWait(console::EditAction action) {
        const bool shown = terminal_.cursorVisible;
        const bool mustShow = startOfAnswer_ || action != console::EditAction::plain ||
                              ((mask_ >> (keysRead_ % 8)) & 1) == 0;
        FUZZ_CHECK(shown == mustShow);
        if (!shown) return;
        FUZZ_CHECK(terminal_.cursorRow >= 1 && terminal_.cursorRow < rows);
        FUZZ_CHECK(terminal_.cursorColumn >= 1 && terminal_.cursorColumn <= columns);
        const long cell = static_cast<long>(terminal_.cursorRow - 1 + terminal_.scrolls) * columns +
                          (terminal_.cursorColumn - 1);
        if (startOfAnswer_) anchor_ = cell;
        const long position = cell - anchor_;
        FUZZ_CHECK(position >= 0 && position <= static_cast<long>(console::maxAnswerLength));
        lastPosition_ = static_cast<std::size_t>(position);
    }

    std::string_view bytes_;
    std::size_t at_ = 0;
    std::uint8_t mask_;
    const testing::FakeTerminal& terminal_;
    int keysRead_ = 0;
    bool startOfAnswer_ = true;
    long anchor_ = 0;
    std::size_t lastPosition_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    testing::FakeTerminal terminal(rows, columns);
    TerminalBytes keyboard(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), data[0], terminal);
    ChunkStreams streams;
    console::Console console(&terminal, &keyboard, streams);

    console.clearScreen();
    std::optional<TextLine> answer;
    bool interrupted = false;
    try {
        answer = console.promptAnswer("Datei ");
    } catch (const Interruption&) {
        interrupted = true;
    } catch (const RunError& error) {
        FUZZ_CHECK(error.number() == 62);
    }

    // Each Enter wrote the typed line to standard output, then CR LF, just
    // after the prompt's "? " and any bells.
    std::vector<std::string> typedLines;
    for (std::size_t i = 0; i < streams.chunks.size(); ++i) {
        if (streams.chunks[i] != "? ") continue;
        std::size_t j = i + 1;
        while (j + 1 < streams.chunks.size() && streams.chunks[j + 1] != "\r\n") ++j;
        if (j + 1 < streams.chunks.size()) typedLines.push_back(streams.chunks[j]);
    }
    for (const std::string& line : typedLines) FUZZ_CHECK(line.size() <= console::maxAnswerLength);
    if (answer) {
        FUZZ_CHECK(!typedLines.empty());
        FUZZ_CHECK(answer->size() <= console::maxAnswerLength);
        FUZZ_CHECK(console::readAnswer(typedLines.back()) == answer);
        FUZZ_CHECK(keyboard.lastPosition() <= typedLines.back().size());
    }
    if (interrupted) {
        // The answer was written out to its end before "*Unterbrochen*": the
        // cursor stands just after it.
        FUZZ_CHECK(!streams.chunks.empty() && streams.chunks.back() == "*Unterbrochen*");
        const console::ConsoleState& state = console.state();
        const long cell = static_cast<long>(state.cursorRow - 1 + terminal.scrolls) * columns + (state.cursorColumn - 1);
        const long length = cell - keyboard.anchor();
        FUZZ_CHECK(length >= static_cast<long>(keyboard.lastPosition()));
        FUZZ_CHECK(length <= static_cast<long>(console::maxAnswerLength));
    }

    console.restoreConsole();
    FUZZ_CHECK(terminal.restored);
    for (int row = 1; row <= rows; ++row) FUZZ_CHECK(terminal.rowText(row) == console.state().rowText(row));
    return 0;
}
