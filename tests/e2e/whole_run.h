#pragma once

// The fixture of the end-to-end tests of whole runs: a folder of its own for
// each test, the real tolmar binary in an 80 x 25 pseudo-terminal, and the
// checks every ending shares.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <sys/wait.h>

#include "e2e/pty_harness.h"
#include "e2e/screen_texts.h"

namespace tolmar::e2e {

namespace fs = std::filesystem;

class WholeRun : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        directory_ = fs::temp_directory_path() / ("tolmar-e2e-" + std::to_string(random()));
        fs::create_directory(directory_);
    }
    void TearDown() override { fs::remove_all(directory_); }

    void put(const std::string& name, const std::string& content) const {
        std::ofstream(directory_ / name, std::ios::binary) << content;
    }
    std::string get(const std::string& name) const {
        std::ifstream in(directory_ / name, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    std::string screen() const { return h.screenText(); }
    bool exists(const std::string& name) const { return fs::exists(directory_ / name); }

    void start() { h.start(TOLMAR_BINARY, {}, directory_.string()); }
    // Through the shell, for redirections and limits.
    void startShell(const std::string& command) {
        h.start("/bin/sh", {"-c", command + " " TOLMAR_BINARY}, directory_.string());
    }
    void answer(const std::string& keys) {
        ASSERT_TRUE(h.waitForText(19, "Datei ? ")) << h.output();
        h.sendKeys(keys);
    }
    std::optional<int> pressKeyAtPrompt(int row) { return pressKeyAtKeyPrompt(h, row); }

    PtyHarness h;
    fs::path directory_;
};

// The terminal as the run found it: its modes, the whole screen scrolling,
// the cursor shown.
inline void expectGivenBack(PtyHarness& run, const std::string& what = {}) {
    EXPECT_TRUE(run.modesRestored()) << what;
    EXPECT_TRUE(run.cursorVisible()) << what;
    EXPECT_TRUE(run.bottomRowScrolls()) << what;
}

inline bool endedBy(std::optional<int> status, int signal) {
    return status && WIFSIGNALED(*status) && WTERMSIG(*status) == signal;
}

// The one-letter state of a process in /proc (R, S, T ...), or 0.
inline char processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

// Until the key prompt's pause is over and its wait for a key has begun. A
// late reply of the terminal's, which is no key, waits unread through the
// pause; the discard at its end or the wait itself takes it.
inline bool waitPastTheKeyPromptPause(PtyHarness& run) {
    run.sendKeys("\x1b[?62;22c");
    return run.waitFor([&] { return run.keysTaken(); });
}

// Until the run has taken every byte written to the pipe (its source) and
// sleeps in its next wait: a signal sent then finds all of them converted.
inline bool waitUntilPipeTaken(PtyHarness& run, int pipe) {
    return run.waitFor(
        [&] {
            int left = -1;
            return ::ioctl(pipe, FIONREAD, &left) == 0 && left == 0 && processState(run.pid()) == 'S';
        },
        30s);
}

}  // namespace tolmar::e2e
