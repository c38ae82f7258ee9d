// The console backend against a real console: Wine's, in the pseudo-terminal
// that the end-to-end tests under Wine run this program in. What the
// terminal cannot show (cursor sizes, cell attributes, the input mode) is
// read back through the console API.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "host/terminal_cp437.h"
#include "host/termination.h"
#include "host/windows/terminal_windows.h"
#include "host/windows/termination_windows.h"
#include "host/windows/windows_cursor.h"
#include "host/windows/windows_file_system.h"

namespace tolmar::host {
namespace {

class WindowsConsole : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(::GetConsoleScreenBufferInfo(out_, &info_)) << "no console: run in a terminal";
        ASSERT_TRUE(::GetConsoleMode(in_, &inputMode_));
    }

    // The cell at (row, column) of the console window, counted from 1.
    CHAR_INFO cellAt(int row, int column) const {
        CHAR_INFO cell{};
        SMALL_RECT area{static_cast<SHORT>(info_.srWindow.Left + column - 1),
                        static_cast<SHORT>(info_.srWindow.Top + row - 1),
                        static_cast<SHORT>(info_.srWindow.Left + column - 1),
                        static_cast<SHORT>(info_.srWindow.Top + row - 1)};
        EXPECT_TRUE(::ReadConsoleOutputW(out_, &cell, {1, 1}, {0, 0}, &area));
        return cell;
    }
    CONSOLE_CURSOR_INFO cursor() const {
        CONSOLE_CURSOR_INFO shown{};
        EXPECT_TRUE(::GetConsoleCursorInfo(out_, &shown));
        return shown;
    }
    COORD cursorCell() const {
        CONSOLE_SCREEN_BUFFER_INFO now{};
        EXPECT_TRUE(::GetConsoleScreenBufferInfo(out_, &now));
        return {static_cast<SHORT>(now.dwCursorPosition.X - now.srWindow.Left + 1),
                static_cast<SHORT>(now.dwCursorPosition.Y - now.srWindow.Top + 1)};
    }
    static INPUT_RECORD keyRecord(WORD vk, wchar_t character, BOOL down, WORD repeat = 1, DWORD state = 0) {
        INPUT_RECORD record{};
        record.EventType = KEY_EVENT;
        record.Event.KeyEvent.bKeyDown = down;
        record.Event.KeyEvent.wRepeatCount = repeat;
        record.Event.KeyEvent.wVirtualKeyCode = vk;
        record.Event.KeyEvent.uChar.UnicodeChar = character;
        record.Event.KeyEvent.dwControlKeyState = state;
        return record;
    }

    HANDLE out_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE in_ = ::GetStdHandle(STD_INPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info_{};
    DWORD inputMode_ = 0;
};

TEST_F(WindowsConsole, CursorHiddenWhileWritingShownInTwoFormsAndTheStartFormGivenBack) {
    const CONSOLE_CURSOR_INFO start{37, TRUE};
    ASSERT_TRUE(::SetConsoleCursorInfo(out_, &start));
    {
        WindowsTerminal terminal(out_, in_, false);
        EXPECT_FALSE(cursor().bVisible);
        terminal.showCursor(3, 5, CursorShape::underline);
        EXPECT_EQ(cursor().dwSize, overwriteCursorSize);
        EXPECT_TRUE(cursor().bVisible);
        EXPECT_EQ(cursorCell().X, 5);
        EXPECT_EQ(cursorCell().Y, 3);
        terminal.hideCursor();
        EXPECT_FALSE(cursor().bVisible);
        terminal.showCursor(4, 1, CursorShape::block);
        EXPECT_EQ(cursor().dwSize, insertCursorSize);
        EXPECT_TRUE(cursor().bVisible);
        terminal.hideCursor();
        terminal.restore(6, 2);
        EXPECT_EQ(cursor().dwSize, 37u);
        EXPECT_TRUE(cursor().bVisible);
        EXPECT_EQ(cursorCell().X, 2);
        EXPECT_EQ(cursorCell().Y, 6);
        // A second restore, as the destructor makes, changes nothing.
        terminal.showCursor(1, 1, CursorShape::block);
        terminal.restore(1, 1);
    }
    EXPECT_EQ(cursor().dwSize, insertCursorSize) << "restore acted twice";
    // A hidden start form comes back hidden.
    const CONSOLE_CURSOR_INFO hidden{60, FALSE};
    ASSERT_TRUE(::SetConsoleCursorInfo(out_, &hidden));
    {
        WindowsTerminal terminal(out_, in_, false);
        terminal.showCursor(1, 1, CursorShape::underline);
        terminal.restore(1, 1);
    }
    EXPECT_EQ(cursor().dwSize, 60u);
    EXPECT_FALSE(cursor().bVisible);
}

TEST_F(WindowsConsole, ModesTakenForTheRunAndGivenBack) {
    ASSERT_TRUE(::SetConsoleMode(in_, ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
    ASSERT_TRUE(::SetConsoleMode(out_, ENABLE_WRAP_AT_EOL_OUTPUT));
    DWORD inputBefore = 0;
    DWORD outputBefore = 0;
    ::GetConsoleMode(in_, &inputBefore);
    ::GetConsoleMode(out_, &outputBefore);
    {
        WindowsTerminal terminal(out_, in_, false);
        DWORD input = 0;
        DWORD output = 0;
        ASSERT_TRUE(::GetConsoleMode(in_, &input));
        ASSERT_TRUE(::GetConsoleMode(out_, &output));
        // No line editing, no echo, and Ctrl-C a key rather than a signal.
        EXPECT_EQ(input & (ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0u);
        // The bell's BEL is sounded, not shown.
        EXPECT_NE(output & ENABLE_PROCESSED_OUTPUT, 0u);
        terminal.restore(1, 1);
    }
    DWORD inputAfter = 0;
    DWORD outputAfter = 0;
    ASSERT_TRUE(::GetConsoleMode(in_, &inputAfter));
    ASSERT_TRUE(::GetConsoleMode(out_, &outputAfter));
    EXPECT_EQ(inputAfter, inputBefore);
    EXPECT_EQ(outputAfter, outputBefore);
}

// A crash gives the console back as it was, the cursor left where it stood;
// so does a terminal destroyed without restore.
TEST_F(WindowsConsole, ACrashOrAnEndWithoutRestoreGivesTheConsoleBackWithoutMovingTheCursor) {
    const DWORD cookedInput = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
    const CONSOLE_CURSOR_INFO start{37, TRUE};
    for (bool crash : {true, false}) {
        SCOPED_TRACE(crash);
        ASSERT_TRUE(::SetConsoleMode(in_, cookedInput));
        ASSERT_TRUE(::SetConsoleCursorInfo(out_, &start));
        {
            WindowsTerminal terminal(out_, in_, false);
            terminal.showCursor(4, 7, CursorShape::block);
            terminal.hideCursor();
            if (crash) {
                // The filter the terminal put in place, as the system calls it.
                const LPTOP_LEVEL_EXCEPTION_FILTER filter = ::SetUnhandledExceptionFilter(nullptr);
                ASSERT_NE(filter, nullptr);
                ::SetUnhandledExceptionFilter(filter);
                EXCEPTION_RECORD record{};
                record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
                CONTEXT context{};
                EXCEPTION_POINTERS pointers{&record, &context};
                EXPECT_EQ(filter(&pointers), EXCEPTION_CONTINUE_SEARCH);
            } else {
                terminal.writeRow(1, 1, "x");
            }
            if (crash) {
                DWORD input = 0;
                ASSERT_TRUE(::GetConsoleMode(in_, &input));
                EXPECT_EQ(input, cookedInput);
                EXPECT_EQ(cursor().dwSize, 37u);
                EXPECT_TRUE(cursor().bVisible);
                EXPECT_EQ(cursorCell().X, 7);
                EXPECT_EQ(cursorCell().Y, 4);
            }
        }
        DWORD input = 0;
        ASSERT_TRUE(::GetConsoleMode(in_, &input));
        EXPECT_EQ(input, cookedInput);
        EXPECT_EQ(cursor().dwSize, 37u);
        EXPECT_TRUE(cursor().bVisible);
        EXPECT_EQ(cursorCell().X, 7) << "the cursor moved";
        EXPECT_EQ(cursorCell().Y, 4) << "the cursor moved";
    }
    // Given back once: with no terminal in use a crash changes nothing.
    giveConsoleBackAtCrash();
}

TEST_F(WindowsConsole, GlyphsLightGreyOnBlackAndTheTextWindowScrollsWithoutTheLastRow) {
    const int rows = info_.srWindow.Bottom - info_.srWindow.Top + 1;
    ASSERT_GE(rows, 4);
    ::SetConsoleTextAttribute(out_, FOREGROUND_GREEN | BACKGROUND_BLUE);
    WindowsTerminal terminal(out_, in_, false);
    EXPECT_EQ(terminal.size().rows, rows);
    terminal.writeRow(2, 3, std::string("\x01\x84" "A\x00\xDB", 5));
    const char32_t expected[] = {0x263A, 0x00E4, U'A', U' ', 0x2588};
    for (int i = 0; i < 5; ++i) {
        const CHAR_INFO cell = cellAt(2, 3 + i);
        EXPECT_EQ(cell.Char.UnicodeChar, static_cast<WCHAR>(expected[i])) << i;
        EXPECT_EQ(cell.Attributes, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE) << i;
    }
    for (int row = 1; row <= rows; ++row) terminal.writeRow(row, 1, std::string(1, static_cast<char>('a' + row % 26)));
    terminal.scrollTextWindow();
    EXPECT_EQ(cellAt(1, 1).Char.UnicodeChar, static_cast<WCHAR>('a' + 2 % 26));
    EXPECT_EQ(cellAt(rows - 2, 1).Char.UnicodeChar, static_cast<WCHAR>('a' + (rows - 1) % 26));
    EXPECT_EQ(cellAt(rows - 1, 1).Char.UnicodeChar, L' ');
    EXPECT_EQ(cellAt(rows - 1, 1).Attributes, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE);
    EXPECT_EQ(cellAt(rows, 1).Char.UnicodeChar, static_cast<WCHAR>('a' + rows % 26)) << "the last row scrolled";
    terminal.restore(1, 1);
    CONSOLE_SCREEN_BUFFER_INFO now{};
    ::GetConsoleScreenBufferInfo(out_, &now);
    EXPECT_EQ(now.wAttributes, FOREGROUND_GREEN | BACKGROUND_BLUE);
}

TEST_F(WindowsConsole, KeyRecordsRepeatsAndCtrlEventsAreReadAsKeys) {
    WindowsTerminal terminal(out_, in_, false);
    WindowsKeyboard keyboard(in_);
    installCtrlHandler();
    keyboard.discardKeys();
    EXPECT_FALSE(keyboard.keyWaiting());
    INPUT_RECORD focus{};
    focus.EventType = FOCUS_EVENT;
    const INPUT_RECORD records[] = {
        keyRecord(VK_SHIFT, 0, TRUE),       keyRecord('A', L'A', TRUE, 1, SHIFT_PRESSED),
        keyRecord('A', L'A', FALSE),        focus,
        keyRecord(VK_LEFT, 0, TRUE, 1, ENHANCED_KEY),
        keyRecord('X', L'x', TRUE, 3),      keyRecord(VK_F12, 0, TRUE),
    };
    DWORD written = 0;
    ASSERT_TRUE(::WriteConsoleInputW(in_, records, static_cast<DWORD>(std::size(records)), &written));
    EXPECT_TRUE(keyboard.keyWaiting());
    const Key expected[] = {{KeyCode::character, 'A'}, {KeyCode::left, 0}, {KeyCode::character, 'x'},
                            {KeyCode::character, 'x'}, {KeyCode::character, 'x'}, {KeyCode::function, 12}};
    for (const Key& key : expected) {
        const auto got = keyboard.readKey();
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(static_cast<int>(got->code), static_cast<int>(key.code));
        EXPECT_EQ(got->byte, key.byte);
    }
    EXPECT_FALSE(keyboard.keyWaiting());

    // Ctrl-Break always comes as a Ctrl event, on a thread of the console's;
    // the wait for a key wakes for it.
    std::thread console([] {
        ::Sleep(200);
        handleCtrlEvent(CTRL_BREAK_EVENT);
    });
    // Wine's console puts a key of its own (a Ctrl-@) into the input once
    // a wait for it begins; it is no part of what is tested here.
    auto brk = keyboard.readKey();
    while (brk && brk->code == KeyCode::other) brk = keyboard.readKey();
    console.join();
    ASSERT_TRUE(brk.has_value());
    EXPECT_EQ(static_cast<int>(brk->code), static_cast<int>(KeyCode::ctrlBreak));
    EXPECT_TRUE(handleCtrlEvent(CTRL_C_EVENT));
    const auto ctrlC = keyboard.readKey();
    ASSERT_TRUE(ctrlC.has_value());
    EXPECT_EQ(static_cast<int>(ctrlC->code), static_cast<int>(KeyCode::control));
    EXPECT_EQ(ctrlC->byte, 3);

    // A Ctrl event comes after the keys typed before it and before those
    // typed after it, also when all of them wait unread.
    const INPUT_RECORD before[] = {keyRecord('A', L'a', TRUE), keyRecord('B', L'b', TRUE), keyRecord('C', L'c', TRUE)};
    ASSERT_TRUE(::WriteConsoleInputW(in_, before, 3, &written));
    EXPECT_TRUE(handleCtrlEvent(CTRL_C_EVENT));
    EXPECT_TRUE(handleCtrlEvent(CTRL_BREAK_EVENT));
    const INPUT_RECORD after = keyRecord('D', L'd', TRUE);
    ASSERT_TRUE(::WriteConsoleInputW(in_, &after, 1, &written));
    EXPECT_TRUE(keyboard.keyWaiting());
    const Key inOrder[] = {{KeyCode::character, 'a'}, {KeyCode::character, 'b'}, {KeyCode::character, 'c'},
                           {KeyCode::control, 3},      {KeyCode::ctrlBreak, 0},    {KeyCode::character, 'd'}};
    for (const Key& key : inOrder) {
        const auto got = keyboard.readKey();
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(static_cast<int>(got->code), static_cast<int>(key.code));
        EXPECT_EQ(got->byte, key.byte);
    }

    // Keys waiting are discarded, those of Ctrl events too.
    ASSERT_TRUE(::WriteConsoleInputW(in_, records, static_cast<DWORD>(std::size(records)), &written));
    handleCtrlEvent(CTRL_BREAK_EVENT);
    keyboard.discardKeys();
    EXPECT_FALSE(keyboard.keyWaiting());
    // Closing the window before the run defers termination leaves it to the
    // system's own handling.
    EXPECT_FALSE(handleCtrlEvent(CTRL_CLOSE_EVENT));
    removeCtrlHandler();
    terminal.restore(1, 1);
}

// CON as a source: the console's lines, each ended by its CR alone, until
// Ctrl-Z and Enter at the start of a line.
TEST_F(WindowsConsole, TheConsoleAsASourceEndsWithCtrlZAtTheStartOfALine) {
    WindowsTerminal terminal(out_, in_, false);
    WindowsKeyboard keyboard(in_);
    keyboard.discardKeys();
    std::vector<INPUT_RECORD> typed;
    for (wchar_t c : std::wstring(L"ab\x1a\r\rc\r\x1a\r")) {
        const WORD vk = c == L'\r' ? VK_RETURN : c == 0x1A ? 'Z' : static_cast<WORD>(c - L'a' + 'A');
        typed.push_back(keyRecord(vk, c, TRUE, 1, c == 0x1A ? LEFT_CTRL_PRESSED : 0));
        typed.push_back(keyRecord(vk, c, FALSE, 1, c == 0x1A ? LEFT_CTRL_PRESSED : 0));
    }
    DWORD written = 0;
    ASSERT_TRUE(::WriteConsoleInputW(in_, typed.data(), static_cast<DWORD>(typed.size()), &written));
    WindowsFileSystem files;
    const OpenedFile con = files.openRead("CON");
    EXPECT_TRUE(con.characterDevice);
    std::string data;
    std::uint8_t byte = 0;
    for (int i = 0; i < 20 && files.read(con.handle, &byte, 1) == 1; ++i) data += static_cast<char>(byte);
    // Ctrl-Z inside a line is data; the empty line stays a line.
    EXPECT_EQ(data, "ab\x1a\r\rc\r");
    EXPECT_EQ(files.read(con.handle, &byte, 1), 0u) << "the end stays";
    files.close(con.handle);
    DWORD mode = 0;
    ASSERT_TRUE(::GetConsoleMode(in_, &mode));
    EXPECT_EQ(mode & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0u) << "the run's mode came back";
    terminal.restore(1, 1);
}

// The two tests of closing the window each need a process of their own:
// once a termination is noted it stays for the process. The end-to-end
// tests under Wine run them so.
TEST_F(WindowsConsole, ClosingTheWindowCutsABlockedReadShortAndEveryWaitRaisesTermination) {
    WindowsTerminal terminal(out_, in_, false);
    WindowsKeyboard keyboard(in_);
    keyboard.discardKeys();
    deferTermination();
    // A source that keeps the run waiting: a pipe nobody writes to.
    HANDLE pipeRead = nullptr;
    HANDLE pipeWrite = nullptr;
    ASSERT_TRUE(::CreatePipe(&pipeRead, &pipeWrite, nullptr, 0));
    WindowsFileSystem files;
    // The system's thread waits in the handler until the run has unwound,
    // here until its time is up, since the test does not end the process.
    std::thread console([] {
        ::Sleep(300);
        EXPECT_FALSE(handleCtrlEvent(CTRL_CLOSE_EVENT));
    });
    int status = 0;
    std::uint8_t buffer[512];
    try {
        files.read(WindowsFileSystem::handleOf(pipeRead), buffer, sizeof buffer);
    } catch (const Termination& termination) {
        status = termination.signal;
    } catch (const FileError& error) {
        ADD_FAILURE() << "the read failed with fault " << static_cast<int>(error.fault());
    }
    EXPECT_EQ(static_cast<unsigned>(status), 0xC000013Au);
    EXPECT_THROW(keyboard.readKey(), Termination);
    console.join();
    ::CloseHandle(pipeRead);
    ::CloseHandle(pipeWrite);
    terminal.restore(1, 1);
}

// The window closed after the run's last check and before its read begins:
// the read is cut short all the same.
TEST_F(WindowsConsole, ClosingTheWindowJustBeforeABlockingReadCutsItShortToo) {
    deferTermination();
    HANDLE pipeRead = nullptr;
    HANDLE pipeWrite = nullptr;
    ASSERT_TRUE(::CreatePipe(&pipeRead, &pipeWrite, nullptr, 0));
    WindowsFileSystem files;
    std::thread console([] { EXPECT_FALSE(handleCtrlEvent(CTRL_CLOSE_EVENT)); });
    // The handler has noted the request and cut short what the thread was doing (nothing).
    ::Sleep(300);
    // Where the read is never cut short, the writer's end closes in time to
    // end it, and the test fails rather than waits for ever.
    std::thread watchdog([pipeWrite] {
        ::Sleep(3000);
        ::CloseHandle(pipeWrite);
    });
    int status = 0;
    std::uint8_t buffer[512];
    try {
        const std::size_t got = files.read(WindowsFileSystem::handleOf(pipeRead), buffer, sizeof buffer);
        ADD_FAILURE() << "the read ended by itself with " << got << " bytes";
    } catch (const Termination& termination) {
        status = termination.signal;
    } catch (const FileError& error) {
        ADD_FAILURE() << "the read failed with fault " << static_cast<int>(error.fault());
    }
    EXPECT_EQ(static_cast<unsigned>(status), 0xC000013Au);
    watchdog.join();
    console.join();
    ::CloseHandle(pipeRead);
}

}  // namespace
}  // namespace tolmar::host
