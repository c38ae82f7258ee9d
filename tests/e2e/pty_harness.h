#pragma once

// Runs a program in a pseudo-terminal and reads its screen through libvterm,
// a real terminal emulator. Every wait is bounded; nothing sleeps blindly.
//
//   PtyHarness h;                       // 25 x 80
//   h.start(TOLMAR_BINARY, {}, dir);
//   ASSERT_TRUE(h.waitForText(19, "Datei ? "));
//   h.sendKeys("name.scm\r");
//   auto status = h.waitExit();         // waitpid status, nullopt on timeout
//   EXPECT_TRUE(h.modesRestored());

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace tolmar::e2e {

using namespace std::chrono_literals;

struct CursorCell {
    int row = 0;     // 1-based
    int column = 0;  // 1-based
    friend bool operator==(const CursorCell&, const CursorCell&) = default;
};

enum class CursorShape { block = 1, underline = 2, barLeft = 3 };

class PtyHarness {
public:
    explicit PtyHarness(int rows = 25, int columns = 80);
    ~PtyHarness();  // kills a child that is still running
    PtyHarness(const PtyHarness&) = delete;
    PtyHarness& operator=(const PtyHarness&) = delete;

    // env entries ("NAME=value") are added to this process's environment;
    // TERM is xterm and LANG C.UTF-8 (LC_ALL and LC_CTYPE unset) unless env
    // sets them. cwd empty: this process's directory. Returns once the
    // binary has been executed.
    void start(const std::string& binary, const std::vector<std::string>& args = {},
               const std::string& cwd = {}, const std::vector<std::string>& env = {});
    void sendKeys(std::string_view bytes);
    // Whether the child has read every byte sent to it so far (while it has
    // the terminal in raw mode).
    bool keysTaken() const;
    // The terminal's new size, as a window resized by its user: the child
    // gets SIGWINCH, and the emulator resets its scroll region, as xterm and
    // tmux do.
    void resize(int rows, int columns);
    // Closes the terminal's side, as a window closed or a line dropped: the
    // child's terminal hangs up.
    void hangUp();
    // The child is run ahead of the machine's other work (in the real-time
    // class, else at nice -20, where this process may ask for it), so that
    // what it does in its first moments takes its own time, not the load's.
    void runAhead() { ahead_ = true; }
    // Lets the emulated terminal answer the child's requests (cursor form,
    // device attributes) as a real one does. Off: it answers nothing.
    void answerRequests();

    // Waits until the row holds text (UTF-8, anywhere in the row).
    bool waitForText(int row, std::string_view text, std::chrono::milliseconds timeout = 5s);
    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s);
    // Reads what has come so far (at most the given time).
    void pump(std::chrono::milliseconds timeout = 0ms);

    std::string rowText(int row) const;   // UTF-8, trailing blanks kept
    // Every row, each ended by "|" and a line end: for failure messages.
    std::string screenText() const;
    std::string rowBytes(int row) const;  // mapped back to code page 437 ('?' where none)
    CursorCell cursor() const;
    bool cursorVisible() const { return cursorVisible_; }
    CursorShape cursorShape() const { return cursorShape_; }
    int bells() const { return bells_; }
    const std::string& output() const { return output_; }

    // Puts bytes on the emulated screen as a program started after the run
    // would write them.
    void feed(std::string_view bytes);
    // Whether a line end on the bottom row scrolls the whole screen again,
    // as after the run the shell expects; writes on the screen to find out.
    bool bottomRowScrolls();

    // waitpid status; nullopt if the child has not ended within the time.
    std::optional<int> waitExit(std::chrono::milliseconds timeout = 5s);
    pid_t pid() const { return pid_; }

    // Terminal modes given to the child at start, and as they are now.
    const termios& initialModes() const { return initialModes_; }
    termios currentModes() const;
    // Changes the terminal's modes as stty would from another shell.
    void setModes(const termios& modes);
    bool modesRestored() const;

private:
    static int onSetTermProp(int prop, void* value, void* user);
    static int onBell(void* user);
    static void onOutput(const char* bytes, std::size_t length, void* user);

    int rows_;
    int columns_;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int master_ = -1;
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string output_;
    bool cursorVisible_ = true;
    CursorShape cursorShape_ = CursorShape::block;
    int bells_ = 0;
    bool ahead_ = false;
    termios initialModes_{};
};

}  // namespace tolmar::e2e
