// The console on a Windows host, through the console API.
//
// Cells are written with WriteConsoleOutputW as the Unicode characters of
// their code page 437 glyphs, light grey on black, so no byte of a text is
// ever taken as a control and the console's code page does not matter. The
// text window (rows 1 to rows - 1 of the console window) scrolls with
// ScrollConsoleScreenBufferW, clipped so that the last row stays. The cursor
// is hidden while writing; its two forms are cursor sizes. The one text
// written as text is the bell, BEL (0x07), with processed output on so that
// the console sounds it. The cursor, the text attributes and the input and
// output modes the console had at start are given back at the end as they
// were, also where an unhandled exception or std::terminate ends the run.

#include "host/windows/terminal_windows.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <vector>

#include "host/termination.h"
#include "host/terminal_cp437.h"
#include "host/terminal_host.h"
#include "host/windows/termination_windows.h"
#include "host/windows/windows_cursor.h"
#include "host/windows/windows_keys.h"

namespace tolmar::host {
namespace {

constexpr WORD lightGreyOnBlack = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
// Key records only: no line editing, no echo, Ctrl-C as a key (processed
// input off), no mouse selection that would hold the program's output.
constexpr DWORD rawInputMode = ENABLE_EXTENDED_FLAGS;
constexpr DWORD keyPromptPauseMs = 150;

CHAR_INFO glyphCell(std::uint8_t byte) {
    CHAR_INFO cell{};
    cell.Char.UnicodeChar = static_cast<WCHAR>(cp437Glyph(byte));
    cell.Attributes = lightGreyOnBlack;
    return cell;
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != FALSE;
}

// Ctrl-C and Ctrl-Break are keys for the run; the process's own handling
// comes back at the end.
class CtrlKeysTaken final : public ConsoleSettings {
public:
    CtrlKeysTaken() { installCtrlHandler(); }
    ~CtrlKeysTaken() override { removeCtrlHandler(); }
};

// The terminal whose console a crash must give back.
std::atomic<WindowsTerminal*> terminalInUse{nullptr};
LPTOP_LEVEL_EXCEPTION_FILTER earlierFilter = nullptr;
std::terminate_handler earlierTerminate = nullptr;
bool crashHandlersInstalled = false;

LONG WINAPI giveBackOnCrash(EXCEPTION_POINTERS* exception) {
    giveConsoleBackAtCrash();
    return earlierFilter != nullptr ? earlierFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

[[noreturn]] void giveBackOnTerminate() {
    giveConsoleBackAtCrash();
    if (earlierTerminate != nullptr) earlierTerminate();
    std::abort();
}

void installCrashHandlers() {
    if (crashHandlersInstalled) return;
    crashHandlersInstalled = true;
    earlierFilter = ::SetUnhandledExceptionFilter(giveBackOnCrash);
    earlierTerminate = std::set_terminate(giveBackOnTerminate);
}

HANDLE openConsole(const wchar_t* name) {
    HANDLE handle = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

}  // namespace

WindowsTerminal::WindowsTerminal(HANDLE output, HANDLE input, bool ownsHandles)
    : output_(output), input_(input), ownsHandles_(ownsHandles) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(output_, &info)) {
        left_ = info.srWindow.Left;
        top_ = info.srWindow.Top;
        size_.rows = std::max(info.srWindow.Bottom - info.srWindow.Top + 1, 2);
        size_.columns = std::max(info.srWindow.Right - info.srWindow.Left + 1, 1);
        startAttributes_ = info.wAttributes;
    }
    if (!::GetConsoleCursorInfo(output_, &startCursor_)) startCursor_ = {25, TRUE};
    ::SetConsoleTextAttribute(output_, lightGreyOnBlack);
    // The bell is a BEL the console sounds, not a glyph it shows.
    if (::GetConsoleMode(output_, &startOutputMode_)) {
        outputModeTaken_ = ::SetConsoleMode(output_, startOutputMode_ | ENABLE_PROCESSED_OUTPUT) != FALSE;
    }
    if (input_ != nullptr && ::GetConsoleMode(input_, &startInputMode_)) {
        inputModeTaken_ = ::SetConsoleMode(input_, rawInputMode) != FALSE;
    }
    hideCursor();
    installCrashHandlers();
    terminalInUse = this;
}

WindowsTerminal::~WindowsTerminal() {
    // Ended without restore (an exception on the way out): the cursor stays
    // where the run left it.
    giveBack();
    if (ownsHandles_) {
        ::CloseHandle(output_);
        if (input_ != nullptr) ::CloseHandle(input_);
    }
}

COORD WindowsTerminal::cell(int row, int column) const {
    return {static_cast<SHORT>(left_ + column - 1), static_cast<SHORT>(top_ + row - 1)};
}

void WindowsTerminal::writeRow(int row, int column, std::string_view cp437) {
    if (row < 1 || row > size_.rows || column < 1 || column > size_.columns) return;
    const std::size_t room = static_cast<std::size_t>(size_.columns - column + 1);
    const std::size_t count = std::min(room, cp437.size());
    if (count == 0) return;
    std::vector<CHAR_INFO> cells;
    cells.reserve(count);
    for (std::size_t i = 0; i < count; ++i) cells.push_back(glyphCell(static_cast<std::uint8_t>(cp437[i])));
    const COORD start = cell(row, column);
    SMALL_RECT area{start.X, start.Y, static_cast<SHORT>(start.X + count - 1), start.Y};
    ::WriteConsoleOutputW(output_, cells.data(), {static_cast<SHORT>(count), 1}, {0, 0}, &area);
}

void WindowsTerminal::blankRow(int row) {
    writeRow(row, 1, std::string(static_cast<std::size_t>(size_.columns), ' '));
}

void WindowsTerminal::scrollTextWindow() {
    const int bottom = size_.rows - 1;
    if (bottom < 2) {
        blankRow(1);
        return;
    }
    const COORD first = cell(1, 1);
    const COORD last = cell(bottom, size_.columns);
    const SMALL_RECT moved{first.X, static_cast<SHORT>(first.Y + 1), last.X, last.Y};
    const SMALL_RECT window{first.X, first.Y, last.X, last.Y};
    const CHAR_INFO blank = glyphCell(' ');
    ::ScrollConsoleScreenBufferW(output_, &moved, &window, first, &blank);
}

void WindowsTerminal::showCursor(int row, int column, CursorShape shape) {
    ::SetConsoleCursorPosition(output_, cell(row, std::min(column, size_.columns)));
    const CONSOLE_CURSOR_INFO shown = shownCursor(shape, startCursor_);
    ::SetConsoleCursorInfo(output_, &shown);
}

void WindowsTerminal::hideCursor() {
    CONSOLE_CURSOR_INFO hidden{startCursor_.dwSize, FALSE};
    ::GetConsoleCursorInfo(output_, &hidden);
    hidden.bVisible = FALSE;
    ::SetConsoleCursorInfo(output_, &hidden);
}

void WindowsTerminal::bell() {
    // The console sounds a BEL written as text (processed output).
    DWORD written = 0;
    ::WriteConsoleW(output_, L"\a", 1, &written, nullptr);
}

void WindowsTerminal::restore(int row, int column) {
    if (!active_) return;
    ::SetConsoleCursorPosition(output_,
                               cell(std::clamp(row, 1, size_.rows), std::clamp(column, 1, size_.columns)));
    giveBack();
}

void WindowsTerminal::giveBack() {
    if (!active_) return;
    active_ = false;
    WindowsTerminal* self = this;
    terminalInUse.compare_exchange_strong(self, nullptr);
    ::SetConsoleCursorInfo(output_, &startCursor_);
    ::SetConsoleTextAttribute(output_, startAttributes_);
    if (outputModeTaken_) ::SetConsoleMode(output_, startOutputMode_);
    if (inputModeTaken_) ::SetConsoleMode(input_, startInputMode_);
}

WindowsKeyboard::WindowsKeyboard(HANDLE input) : input_(input) { queueCtrlKeysIn(input_); }

WindowsKeyboard::~WindowsKeyboard() { queueCtrlKeysIn(nullptr); }

void giveConsoleBackAtCrash() {
    if (WindowsTerminal* terminal = terminalInUse.exchange(nullptr)) terminal->giveBack();
}

bool WindowsKeyboard::takeRecords() {
    INPUT_RECORD records[32];
    DWORD count = 0;
    if (!::GetNumberOfConsoleInputEvents(input_, &count) || count == 0) return false;
    if (!::ReadConsoleInputW(input_, records, std::min<DWORD>(count, 32), &count)) {
        ended_ = true;
        return false;
    }
    for (DWORD i = 0; i < count; ++i) {
        if (records[i].EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& event = records[i].Event.KeyEvent;
        if (const auto key = keyFromEvent(event)) {
            keys_.insert(keys_.end(), std::max<WORD>(event.wRepeatCount, 1), *key);
        }
    }
    return true;
}

std::optional<Key> WindowsKeyboard::readKey() {
    for (;;) {
        checkTermination();
        if (const auto key = takeCtrlKey()) return key;
        if (!keys_.empty()) {
            const Key key = keys_.front();
            keys_.pop_front();
            return key;
        }
        if (ended_) return std::nullopt;
        if (takeRecords()) continue;
        HANDLE waits[2] = {input_, ctrlEventWake()};
        const DWORD woken = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (woken == WAIT_FAILED) {
            ended_ = true;
            return std::nullopt;
        }
    }
}

bool WindowsKeyboard::keyWaiting() {
    if (!keys_.empty()) return true;
    if (const auto key = takeCtrlKey()) {
        keys_.push_front(*key);
        return true;
    }
    while (keys_.empty() && takeRecords()) {
    }
    return !keys_.empty();
}

void WindowsKeyboard::discardKeys() {
    ::FlushConsoleInputBuffer(input_);
    keys_.clear();
    discardCtrlKeys();
}

void WindowsKeyboard::pause() { ::Sleep(keyPromptPauseMs); }

WindowsStandardStreams::WindowsStandardStreams()
    : input_(::GetStdHandle(STD_INPUT_HANDLE)),
      output_(::GetStdHandle(STD_OUTPUT_HANDLE)),
      inputIsTerminal_(isConsole(input_)),
      outputIsTerminal_(isConsole(output_)) {}

std::optional<std::uint8_t> WindowsStandardStreams::readInputByte() {
    while (!redirected_.hasByte()) {
        if (ended_ || input_ == nullptr || input_ == INVALID_HANDLE_VALUE) return std::nullopt;
        checkTermination();
        char chunk[512];
        DWORD got = 0;
        const BOOL read = ::ReadFile(input_, chunk, sizeof chunk, &got, nullptr);
        // Cut short for a request to end the run.
        if (!read && ::GetLastError() == ERROR_OPERATION_ABORTED) checkTermination();
        // A pipe whose writer has gone reports ERROR_BROKEN_PIPE: its end.
        if (!read || got == 0) {
            ended_ = true;
            redirected_.end();
            continue;
        }
        redirected_.add(std::string_view(chunk, got));
    }
    return redirected_.take();
}

void WindowsStandardStreams::writeOutput(std::string_view bytes) {
    if (output_ == nullptr || output_ == INVALID_HANDLE_VALUE) return;
    while (!bytes.empty()) {
        DWORD written = 0;
        // A failed write is dropped: nothing to report it to.
        if (!::WriteFile(output_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
            written == 0) {
            return;
        }
        bytes.remove_prefix(written);
    }
}

TerminalHost openTerminalHost() {
    TerminalHost host;
    host.settings = std::make_unique<CtrlKeysTaken>();
    auto streams = std::make_unique<WindowsStandardStreams>();
    // Where a standard stream is redirected, the console is still there by
    // its own names.
    const bool redirected = !streams->inputIsTerminal() || !streams->outputIsTerminal();
    HANDLE output = streams->outputHandle();
    HANDLE input = streams->inputHandle();
    if (redirected) {
        output = openConsole(L"CONOUT$");
        input = output != nullptr ? openConsole(L"CONIN$") : nullptr;
        if (!isConsole(output)) {
            if (output != nullptr) ::CloseHandle(output);
            if (input != nullptr) ::CloseHandle(input);
            output = input = nullptr;
        }
    }
    if (output != nullptr) {
        host.terminal = std::make_unique<WindowsTerminal>(output, input, redirected);
        if (isConsole(input)) host.keyboard = std::make_unique<WindowsKeyboard>(input);
    }
    host.consoleOfItsOwn = consoleOfItsOwn();
    host.streams = std::move(streams);
    return host;
}

// Alone on its console (a double click in Explorer, or a file dropped on the
// exe, gives a window of its own; cmd or PowerShell would be there too), the
// window goes away with the program.
bool consoleOfItsOwn() {
    DWORD attached[2] = {};
    return isConsole(::GetStdHandle(STD_INPUT_HANDLE)) && isConsole(::GetStdHandle(STD_OUTPUT_HANDLE)) &&
           ::GetConsoleProcessList(attached, 2) == 1;
}

}  // namespace tolmar::host
