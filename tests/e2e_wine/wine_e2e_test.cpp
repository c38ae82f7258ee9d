// tolmar.exe under Wine: in a pseudo-terminal, which Wine turns into a
// Windows console (its key events come from the terminal's key sequences,
// its screen goes back to the terminal), and with both standard streams
// redirected, against the Linux build on the same sources.
//
// Key sequences sent (ESC = 0x1B), as xterm sends them; Wine makes key
// events of them:
//   ESC [ D       Left arrow
//   ESC [ C       Right arrow
//   ESC [ H       Home
//   ESC [ 2 ~     Ins
//   ESC [ 3 ~     Del
//   ESC [ 1 ; 5 F Ctrl-End
//   ESC [ 24 ~    F12
//   0x7F          Backspace
//   0x03          Ctrl-C (the terminal makes it SIGINT, Wine a Ctrl-C event)

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "e2e/pty_harness.h"
#include "e2e/screen_texts.h"
#include "support/scratch_folder.h"

namespace tolmar::e2e {
namespace {

namespace fs = std::filesystem;

using testing::fileContent;
using testing::putFile;

struct Redirected {
    int status = -1;
    std::string output;
    std::string errors;
};

// Runs the program with standard input from a file and standard output to
// one, in a session of its own (no terminal at all), as a script would.
Redirected runRedirected(const std::vector<std::string>& command, const fs::path& directory,
                         const std::string& input) {
    putFile(directory / "stdin.txt", input);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        const int in = ::open("stdin.txt", O_RDONLY);
        const int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errors = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(errors, 2);
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Redirected result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = fileContent(directory / "stdout.txt");
    result.errors = fileContent(directory / "stderr.txt");
    fs::remove(directory / "stdin.txt");
    fs::remove(directory / "stdout.txt");
    fs::remove(directory / "stderr.txt");
    return result;
}

class WineRun : public ::testing::Test {
protected:
    // Alone on the console Wine makes of the terminal, as a double click
    // in Explorer starts it.
    void start() { h.start(TOLMAR_WINE_RUN, {TOLMAR_WINDOWS_EXE}, directory_.string()); }
    // From cmd, as a user at a prompt starts it: the console is not its own
    // alone, so a normal end needs no key. (Wine's cmd ends at a Ctrl-C.)
    void startFromCmd() { h.start(TOLMAR_WINE_RUN, {"cmd", "/c", TOLMAR_WINDOWS_EXE}, directory_.string()); }
    std::vector<std::string> windowsCommand() const { return {TOLMAR_WINE_RUN, TOLMAR_WINDOWS_EXE}; }
    // Wine's console takes the terminal out of line mode some time after the
    // program has started; keys typed before that would be echoed by the
    // terminal itself.
    void awaitPrompt() {
        ASSERT_TRUE(h.waitForText(19, "Datei ? ", 30s)) << h.output();
        ASSERT_TRUE(h.waitFor([&] { return (h.currentModes().c_lflag & (ECHO | ICANON)) == 0; }, 10s));
    }
    void answer(const std::string& keys) {
        awaitPrompt();
        h.sendKeys(keys);
    }
    std::string screen() const { return h.screenText(); }
    // From cmd with CON as the source; the run clears the screen once it is
    // open. (The terminal's own Ctrl-Z, which would stop Wine, is switched
    // off: a Windows console has none.)
    void startReadingTheConsole() {
        startFromCmd();
        answer("con\r");
        ASSERT_TRUE(h.waitFor([&] { return h.rowBytes(19) == padded(""); })) << screen();
        termios modes = h.currentModes();
        modes.c_cc[VSUSP] = _POSIX_VDISABLE;
        h.setModes(modes);
    }
    std::optional<int> pressKeyAtKeyPrompt(int row) {
        std::optional<int> status = e2e::pressKeyAtKeyPrompt(h, row, 10s);
        EXPECT_TRUE(status.has_value()) << screen();
        return status;
    }

    // 8.3 names, so that the folder can be typed as a full path.
    testing::ScratchFolder folder_{"TLW"};
    const fs::path& directory_ = folder_.path();
    PtyHarness h;
};

TEST_F(WineRun, BannerEditingKeysAndClosingScreen) {
    putFile(directory_ / "SCENE.SCM", "LayerCall( x 8 )\r\nRefPoint( 7 x 0.5 )\r\n");
    startFromCmd();
    awaitPrompt();
    for (int row = 1; row <= 18; ++row) {
        EXPECT_EQ(h.rowBytes(row), padded(banner[row - 1])) << "row " << row;
    }
    EXPECT_EQ(h.rowText(10).substr(0, 56), bannerRow10Utf8);
    EXPECT_TRUE(h.waitFor([&] { return h.cursor() == CursorCell{19, 9}; })) << h.cursor().column;

    // Overwrite mode at the start: the e replaces the X.
    h.sendKeys("scXne\x1b[D\x1b[D\x1b[De");
    ASSERT_TRUE(h.waitFor([&] { return h.rowBytes(19) == padded("Datei ? scene"); })) << screen();
    // Right to the end, then Ctrl-End cuts what stands from the cursor on.
    h.sendKeys("\x1b[C\x1b[C.scmjunk\x1b[D\x1b[D\x1b[D\x1b[D\x1b[1;5F");
    ASSERT_TRUE(h.waitFor([&] { return h.rowBytes(19) == padded("Datei ? scene.scm"); })) << screen();
    // Home, Ins, x goes in before the s, Del takes the s.
    h.sendKeys("\x1b[H\x1b[2~x\x1b[3~");
    ASSERT_TRUE(h.waitFor([&] { return h.rowBytes(19) == padded("Datei ? xcene.scm"); })) << screen();
    EXPECT_TRUE(h.waitFor([&] { return h.cursor() == CursorCell{19, 10}; })) << h.cursor().column;
    // Backspace takes the x; F12 does nothing; insert mode still puts the s in.
    h.sendKeys("\x7f\x1b[24~s");

    ASSERT_TRUE(h.waitFor([&] { return h.rowBytes(19) == padded("Datei ? scene.scm"); })) << screen();
    h.sendKeys("\r");
    const auto status = h.waitExit(30s);
    EXPECT_EQ(exitCode(status), 0) << screen();
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(h.rowBytes(row), padded(row == 7 ? "                                 FERTIG!" : "")) << "row " << row;
    }
    EXPECT_EQ(fileContent(directory_ / "OUTPUT.SCA"),
              ";NeueLayNr \r\nLayerCall( x NewNr )\r\nRefPoint( 7 x 0.5 E= 0.0 )\r\n");
    // The cursor shown again at the end (its size Wine does not pass on).
    EXPECT_TRUE(h.cursorVisible());
}

// Alone on a console of its own (as a double click in Explorer starts it),
// the closing screen stays until a key, since the window goes with the program.
TEST_F(WineRun, AloneOnItsConsoleTheClosingScreenWaitsForAKey) {
    putFile(directory_ / "SCENE.SCM", "RefPoint( 7 x 0.5 )\r\n");
    start();
    answer("scene.scm\r");
    ASSERT_TRUE(h.waitForText(7, "                                 FERTIG!", 10s)) << screen();
    EXPECT_EQ(exitCode(pressKeyAtKeyPrompt(12)), 0) << screen();
    EXPECT_EQ(fileContent(directory_ / "OUTPUT.SCA"), "RefPoint( 7 x 0.5 E= 0.0 )\r\n");
}

TEST_F(WineRun, MissingSourceIsReportedAfterOneEmptyLineThenTheKeyPrompt) {
    start();
    answer("nix.scm\r");
    ASSERT_TRUE(h.waitFor([&] { return h.rowBytes(24) == padded(keyPrompt); }, 10s)) << screen();
    const std::string report = "Datei nicht gefunden" + reportTail + "0000:0120";
    EXPECT_EQ(h.rowBytes(19), padded("Datei ? nix.scm"));
    EXPECT_EQ(h.rowBytes(20), padded(""));
    EXPECT_EQ(h.rowBytes(21), report.substr(0, 80));
    EXPECT_EQ(h.rowBytes(22), padded(report.substr(80)));
    EXPECT_EQ(h.rowBytes(23), padded(""));
    // Ctrl-C is a key like any other here: it ends the wait, and the run
    // ends with the status of its failure.
    std::optional<int> status;
    for (int i = 0; i < 50 && !status; ++i) {
        h.sendKeys("\x03");
        status = h.waitExit(200ms);
    }
    EXPECT_EQ(exitCode(status), 255) << screen();
    // The line end after the key prompt scrolls the text window by one row.
    h.pump(100ms);
    EXPECT_EQ(h.rowBytes(23), padded(keyPrompt)) << screen();
    EXPECT_FALSE(fs::exists(directory_ / "OUTPUT.SCA"));
}

// With standard output redirected the console is still there as CONOUT$ and
// CONIN$: it is cleared and shows the answer while it is typed; banner,
// prompt, answer and report go to the file; no key prompt.
TEST_F(WineRun, RedirectedOutputTakesTheReportWhileTheConsoleShowsTheDialogue) {
    h.start("/bin/sh", {"-c", std::string("exec \"$0\" \"$1\" >report.txt"), TOLMAR_WINE_RUN, TOLMAR_WINDOWS_EXE},
            directory_.string());
    ASSERT_TRUE(h.waitFor([&] { return h.cursorVisible() && h.output().find("\x1b[?25h") != std::string::npos; }, 30s));
    ASSERT_TRUE(h.waitFor([&] { return (h.currentModes().c_lflag & (ECHO | ICANON)) == 0; }, 10s));
    h.sendKeys("nix.scm");
    EXPECT_TRUE(h.waitFor([&] { return h.rowBytes(1) == padded("nix.scm"); })) << screen();
    h.sendKeys("\r");
    EXPECT_EQ(exitCode(h.waitExit(30s)), 255) << screen();
    const std::string written = fileContent(directory_ / "report.txt");
    const std::string expected = "\r\nDatei nicht gefunden" + reportTail + "0000:0120\r\n";
    ASSERT_GE(written.size(), expected.size()) << written;
    EXPECT_EQ(written.substr(written.size() - expected.size()), expected);
    EXPECT_NE(written.find("Datei ? nix.scm\r\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("Beliebige"), std::string::npos);
    EXPECT_EQ(written.substr(0, 4), "\r\n\r\n");
    EXPECT_NE(written.find(std::string(banner[2]) + "\r\n"), std::string::npos) << written;
}

TEST_F(WineRun, CtrlCAtThePromptEndsTheRun) {
    putFile(directory_ / "OUTPUT.SCA", "untouched\r\n");
    start();
    answer("scene");
    ASSERT_TRUE(h.waitForText(19, "Datei ? scene")) << screen();
    h.sendKeys("\x03");
    EXPECT_TRUE(h.waitForText(19, "Datei ? scene*Unterbrochen*", 10s)) << screen();
    EXPECT_EQ(exitCode(pressKeyAtKeyPrompt(20)), 0) << screen();
    EXPECT_EQ(fileContent(directory_ / "OUTPUT.SCA"), "untouched\r\n");
}

// Typed ahead, the keys before Ctrl-C are all read before it. Wine leaves
// the terminal's own Ctrl-C on (ISIG), which would throw away the keys not
// yet read along with it; noflsh keeps them, as on a console. The keys are
// in Wine's console before the Ctrl-C: its signal can overtake bytes still
// in the terminal, an order no program under Wine can mend.
TEST_F(WineRun, CtrlCTypedWithTheAnswerInOneBurstComesAfterIt) {
    start();
    awaitPrompt();
    termios modes = h.currentModes();
    modes.c_lflag |= NOFLSH;
    h.setModes(modes);
    h.sendKeys("abc");
    ASSERT_TRUE(h.waitFor([&] { return h.keysTaken(); }));
    h.sendKeys("\x03");
    EXPECT_TRUE(h.waitForText(19, "Datei ? abc*Unterbrochen*", 10s)) << screen();
    EXPECT_EQ(exitCode(pressKeyAtKeyPrompt(20)), 0) << screen();
}

TEST_F(WineRun, TheKeyboardAsTheSourceGivesOneLineThenError5) {
    start();
    answer("kybd:\r");
    // The run clears the screen once the source is open.
    ASSERT_TRUE(h.waitFor([&] { return h.rowBytes(19) == padded(""); })) << screen();
    // The keys typed are data, not shown; Enter ends the line. Asking whether
    // the keyboard's data has ended is refused.
    h.sendKeys("LayerCall( x 8 )\r");
    EXPECT_TRUE(h.waitForText(3, "Funktionsaufruf unzul\xc3\xa4ssig in Zeile", 10s)) << screen();
    EXPECT_EQ(h.rowBytes(2), padded("")) << screen();
    EXPECT_EQ(exitCode(pressKeyAtKeyPrompt(6)), 255) << screen();
    EXPECT_EQ(fileContent(directory_ / "OUTPUT.SCA"), ";NeueLayNr \r\nLayerCall( x NewNr )\r\n");
}

// CON reads the console's lines until Ctrl-Z and Enter at the start of a
// line.
TEST_F(WineRun, TheConsoleAsTheSourceEndsWithCtrlZThenEnter) {
    ASSERT_NO_FATAL_FAILURE(startReadingTheConsole());
    h.sendKeys("LayerCall( x 8 )\r");
    h.sendKeys("RefPoint( 7 x 0.5 )\r\x1a\r");
    EXPECT_EQ(exitCode(h.waitExit(30s)), 0) << screen();
    EXPECT_EQ(fileContent(directory_ / "OUTPUT.SCA"),
              ";NeueLayNr \r\nLayerCall( x NewNr )\r\nRefPoint( 7 x 0.5 E= 0.0 )\r\n");
}

// Two runs in one folder: while the first converts a slow source (lines
// typed at the console, CON: Wine opens no pipe as a file), a second one
// finds OUTPUT.SCA held (no write sharing), ends with 70 and leaves the
// first run's file as it is.
TEST_F(WineRun, ASecondRunOnTheSameOutputGetsSeventyAndTheFirstConvertsExactly) {
    putFile(directory_ / "OTHER.SCM", "RefPoint( 7 other 0.5 )\r\n");
    std::string head, tail, converted;
    for (int i = 0; i < 80; ++i) {
        const std::string n = std::to_string(i);
        (i < 40 ? head : tail) += "Area( 5 x " + n + " )\r  LayerCall( :L" + n + " 8 )\r";
        converted += "Area( 5 x " + n + " )\r\n;NeueLayNr \r\n  LayerCall( :L" + n + " NewNr )\r\n";
    }
    ASSERT_NO_FATAL_FAILURE(startReadingTheConsole());
    h.sendKeys(head);
    // The blocks filled by the first half are written out.
    const std::size_t blocks = converted.find("L40") / 512 * 512;
    std::error_code none;
    ASSERT_TRUE(h.waitFor([&] { return fs::file_size(directory_ / "OUTPUT.SCA", none) == blocks; }, 30s)) << screen();

    const Redirected second = runRedirected(windowsCommand(), directory_, "other.scm\r\n");
    EXPECT_EQ(second.status, 255);
    EXPECT_NE(second.output.find("\r\nZugriff verweigert" + reportTail + "0000:0130\r\n"), std::string::npos)
        << second.output;
    EXPECT_EQ(fileContent(directory_ / "OUTPUT.SCA"), converted.substr(0, blocks));

    h.sendKeys(tail + "\x1a\r");
    EXPECT_EQ(exitCode(h.waitExit(30s)), 0) << screen();
    EXPECT_EQ(fileContent(directory_ / "OUTPUT.SCA"), converted);
}

// Sources with every line form, both rules, bytes above 127, NUL, long
// lines and an end at Ctrl-Z, from a seeded generator.
std::string generatedSource(std::uint32_t seed) {
    std::mt19937 random(seed);
    const char* const lines[] = {
        "LayerCall( x 8 )",         "  layercall( :L1 24 )",    "RefPoint( 7 x 0.5 )",
        "RefPoint( 2 x 0.5 E= 1 )", "refpoint( 7 :R 2.0)",      "Area( 5 x 8 ) ; LAYERCALL",
        "; \x84\x94\x81\xE1 comment", "",                       "LayerCall( x 8 ) RefPoint",
    };
    const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\r", "\n", "\r\r\n", "\n\r\n"};
    std::string source;
    const int count = 50 + static_cast<int>(random() % 400);
    for (int i = 0; i < count; ++i) {
        if (random() % 40 == 0) {
            source += std::string(300 + random() % 900, static_cast<char>('a' + random() % 26));
        } else {
            source += lines[random() % std::size(lines)];
        }
        if (random() % 30 == 0) source += '\0';
        source += ends[random() % std::size(ends)];
    }
    if (seed % 2 == 0) source += "\x1a" "after the end\r\n";
    return source;
}

TEST_F(WineRun, RedirectedStreamsConvertAsOnLinux) {
    const fs::path linuxDirectory = directory_ / "LINUX";
    const fs::path windowsDirectory = directory_ / "WINDOWS";
    fs::create_directory(linuxDirectory);
    fs::create_directory(windowsDirectory);
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        const std::string source = generatedSource(seed);
        putFile(linuxDirectory / "GEN.SCM", source);
        putFile(windowsDirectory / "GEN.SCM", source);
        const Redirected onLinux = runRedirected({TOLMAR_BINARY}, linuxDirectory, "gen.scm\r\n");
        const Redirected onWindows = runRedirected(windowsCommand(), windowsDirectory, "gen.scm\r\n");
        EXPECT_EQ(onLinux.status, 0);
        EXPECT_EQ(onWindows.status, onLinux.status);
        EXPECT_EQ(onWindows.output, onLinux.output);
        const std::string converted = fileContent(linuxDirectory / "OUTPUT.SCA");
        EXPECT_GT(converted.size(), 1000u);
        EXPECT_EQ(fileContent(windowsDirectory / "OUTPUT.SCA"), converted);
    }
}

// Answer files as Windows users save them: Unix line ends (printf, an
// editor set to LF) and Notepad's or PowerShell's UTF-8 with a byte-order
// mark.
TEST_F(WineRun, AnswerFilesWithUnixLineEndsOrAByteOrderMarkConvertAsOnLinux) {
    const fs::path linuxDirectory = directory_ / "LINUX";
    const fs::path windowsDirectory = directory_ / "WINDOWS";
    for (const std::string answerFile : {"see.scm\n", "\xEF\xBB\xBFsee.scm\r\n", "\xEF\xBB\xBFsee.scm\n"}) {
        SCOPED_TRACE(answerFile);
        for (const fs::path& directory : {linuxDirectory, windowsDirectory}) {
            fs::create_directories(directory);
            fs::remove(directory / "OUTPUT.SCA");
            putFile(directory / "SEE.SCM", "LayerCall( x 8 )\r\n");
        }
        const Redirected onLinux = runRedirected({TOLMAR_BINARY}, linuxDirectory, answerFile);
        const Redirected onWindows = runRedirected(windowsCommand(), windowsDirectory, answerFile);
        EXPECT_EQ(onWindows.status, 0);
        EXPECT_NE(onWindows.output.find("\r\nDatei ? see.scm\r\n"), std::string::npos) << onWindows.output;
        EXPECT_EQ(fileContent(windowsDirectory / "OUTPUT.SCA"), ";NeueLayNr \r\nLayerCall( x NewNr )\r\n");
        EXPECT_EQ(onLinux.status, onWindows.status);
        EXPECT_EQ(onLinux.output, onWindows.output);
        EXPECT_EQ(fileContent(linuxDirectory / "OUTPUT.SCA"), fileContent(windowsDirectory / "OUTPUT.SCA"));
    }
}

TEST_F(WineRun, RedirectedStreamsReportAFailureWithStatus255) {
    const Redirected run = runRedirected(windowsCommand(), directory_, "nix.scm\r\n");
    EXPECT_EQ(run.status, 255);
    const std::string expected = "Datei ? nix.scm\r\n\r\nDatei nicht gefunden" + reportTail + "0000:0120\r\n";
    ASSERT_GE(run.output.size(), expected.size()) << run.output;
    EXPECT_EQ(run.output.substr(run.output.size() - expected.size()), expected);
    EXPECT_EQ(run.output.find("Beliebige"), std::string::npos);
    EXPECT_FALSE(fs::exists(directory_ / "OUTPUT.SCA"));
}

// "/tmp/TLW12345/OTHER" as Wine's drive Z: sees it, in the case given.
std::string onDriveZ(const fs::path& path, bool upper) {
    std::string name = "z:" + path.string();
    for (char& c : name) {
        if (c == '/') c = '\\';
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

TEST_F(WineRun, AFullPathWithADriveLetterReachesAFileInAnotherFolderInAnyCase) {
    const fs::path work = directory_ / "WORK";
    const fs::path other = directory_ / "Other";
    fs::create_directory(work);
    fs::create_directory(other);
    putFile(other / "Deep.Scm", "LayerCall( x 8 )\r\n");
    for (bool upper : {false, true}) {
        SCOPED_TRACE(upper);
        fs::remove(work / "OUTPUT.SCA");
        const std::string name = onDriveZ(other / "Deep.Scm", upper);
        const Redirected run = runRedirected(windowsCommand(), work, name + "\r\n");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(fileContent(work / "OUTPUT.SCA"), ";NeueLayNr \r\nLayerCall( x NewNr )\r\n");
    }
}

TEST_F(WineRun, ADriveThatDoesNotExistGives68) {
    const Redirected run = runRedirected(windowsCommand(), directory_, "q:\\scene.scm\r\n");
    EXPECT_EQ(run.status, 255);
    EXPECT_NE(run.output.find("\r\nGer\x84t nicht verf\x81gbar" + reportTail), std::string::npos) << run.output;
}

// The current directory enters the full path in its short form, so a run in
// a folder whose long names alone pass 129 bytes still finds its files.
TEST_F(WineRun, ADeepFolderOfLongNamesEntersThePathInItsShortForm) {
    fs::path deep = directory_;
    for (int i = 0; i < 4; ++i) deep /= "scenery folder with a long name " + std::to_string(i);
    fs::create_directories(deep);
    ASSERT_GT(onDriveZ(deep, true).size() + 13, 129u);
    putFile(deep / "SCENE.SCM", "RefPoint( 7 x 0.5 )\r\n");
    const Redirected run = runRedirected(windowsCommand(), deep, "scene.scm\r\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(fileContent(deep / "OUTPUT.SCA"), "RefPoint( 7 x 0.5 E= 0.0 )\r\n");
}

// Folders named with characters that code page 437 lacks: the DOS path
// carries them as '?', and they are opened by their own names.
TEST_F(WineRun, FoldersNamedOutsideCodePage437ConvertInPlace) {
    // Preis€ and 日本語フォルダ, inside a folder of an 8.3 name.
    for (const char* name : {"Preis\xe2\x82\xac",
                             "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x83\x95\xe3\x82\xa9\xe3\x83\xab\xe3\x83\x80"}) {
        SCOPED_TRACE(name);
        const fs::path folder = directory_ / name;
        fs::create_directory(folder);
        putFile(folder / "SCENE.SCM", "LayerCall( x 8 )\r\n");
        const Redirected run = runRedirected(windowsCommand(), folder, "scene.scm\r\n");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(fileContent(folder / "OUTPUT.SCA"), ";NeueLayNr \r\nLayerCall( x NewNr )\r\n");
    }
}

// Names the system resolves to a serial port wait no longer than COM1: does.
// (Under Wine AUX is COM1, the machine's first serial port, or no port.)
TEST_F(WineRun, AuxAsTheSourceEndsWithAReport) {
    const auto begun = std::chrono::steady_clock::now();
    const Redirected run = runRedirected(windowsCommand(), directory_, "aux\r\n");
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 20s);
    EXPECT_EQ(run.status, 255);
    EXPECT_NE(run.output.find(" an Adresse 0000:01"), std::string::npos) << run.output;
}

// A pseudo-terminal that Wine takes for serial port COM7: opened by its
// name alone, it is set to 9600 8N1 raw for the run, gives 24 when nothing
// comes, and gets its own settings back at closing.
TEST_F(WineRun, AnySerialPortIsSetRawAndTimesOutAndGetsItsSettingsBack) {
    const char* prefix = std::getenv("WINEPREFIX");
    const fs::path wineprefix =
        prefix != nullptr ? fs::path(prefix) : fs::path(TOLMAR_WINDOWS_EXE).parent_path() / "wineprefix";
    const fs::path devices = wineprefix / "dosdevices";
    // The prefix exists once Wine has started in it.
    runRedirected(windowsCommand(), directory_, "nix.scm\r\n");
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slaveName = ::ptsname(master);
    const int slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios own{};
    ASSERT_EQ(::tcgetattr(slave, &own), 0);
    // Two stop bits and line mode; a pseudo-terminal keeps no parity.
    own.c_cflag |= CSTOPB;
    own.c_lflag |= ICANON | ECHO;
    ::cfsetispeed(&own, B38400);
    ::cfsetospeed(&own, B38400);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &own), 0);
    const fs::path link = devices / "com7";
    fs::remove(link);
    fs::create_symlink(slaveName, link);

    Redirected run;
    std::thread program([&] { run = runRedirected(windowsCommand(), directory_, "com7\r\n"); });
    bool setRaw = false;
    for (int i = 0; i < 100 && !setRaw; ++i) {
        std::this_thread::sleep_for(50ms);
        termios now{};
        ::tcgetattr(slave, &now);
        setRaw = ::cfgetispeed(&now) == B9600 && (now.c_cflag & CSIZE) == CS8 && (now.c_cflag & PARENB) == 0 &&
                 (now.c_cflag & CSTOPB) == 0 && (now.c_lflag & (ICANON | ECHO)) == 0;
    }
    program.join();
    fs::remove(link);
    EXPECT_TRUE(setRaw) << "the port was never 9600 8N1 raw";
    EXPECT_EQ(run.status, 255);
    EXPECT_NE(run.output.find("\r\nZeit\x81" "berschreitung am Ger\x84t aufgetreten" + reportTail), std::string::npos)
        << run.output;
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_EQ(::cfgetispeed(&after), B38400);
    // What a port's line state holds comes back (line mode is none of it:
    // Wine takes it away when it opens the port).
    EXPECT_NE(after.c_cflag & CSTOPB, 0u);
    ::close(slave);
    ::close(master);
}

// A source named on the command line, with a path of drive Z: as Explorer
// and cmd give it: OUTPUT.SCA beside it, wherever the program was started.
TEST_F(WineRun, ASourceNamedFromCmdIsConvertedIntoItsOwnFolder) {
    const fs::path scenery = directory_ / "Scenery";
    fs::create_directory(scenery);
    putFile(scenery / "EDAM.SCM", "LayerCall( x 8 )\r\nRefPoint( 7 x 0.5 )\r\n");
    putFile(scenery / "OUTPUT.SCA", "old\r\n");
    h.start(TOLMAR_WINE_RUN, {"cmd", "/c", TOLMAR_WINDOWS_EXE, onDriveZ(scenery / "EDAM.SCM", true)},
            directory_.string());
    EXPECT_EQ(exitCode(h.waitExit(30s)), 0) << screen();
    EXPECT_EQ(fileContent(scenery / "OUTPUT.SCA"),
              ";NeueLayNr \r\nLayerCall( x NewNr )\r\nRefPoint( 7 x 0.5 E= 0.0 )\r\n");
    EXPECT_FALSE(fs::exists(directory_ / "OUTPUT.SCA"));
    EXPECT_EQ(screen().find("FERTIG"), std::string::npos) << "nothing shown from cmd";
    // Nothing left beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scenery)) ++files;
    EXPECT_EQ(files, 2);
}

// Alone on its console, as a file dropped on the exe starts it: one line of
// what became of the source, then the key prompt, so the window stays.
TEST_F(WineRun, ASourceDroppedOnTheExeSaysWhatWasWrittenAndWaitsForAKey) {
    putFile(directory_ / "EDAM.SCM", "RefPoint( 7 x 0.5 )\r\n");
    const std::string source = onDriveZ(directory_ / "EDAM.SCM", true);
    const std::string output = onDriveZ(directory_ / "OUTPUT.SCA", true);
    h.start(TOLMAR_WINE_RUN, {TOLMAR_WINDOWS_EXE, source}, directory_.string());
    const std::string line = "FERTIG! " + source + " umgesetzt in " + output;
    ASSERT_LE(line.size(), 80u);
    ASSERT_TRUE(h.waitFor([&] { return h.rowBytes(2) == padded(keyPrompt); }, 30s)) << screen();
    EXPECT_EQ(h.rowBytes(1), padded(line));
    EXPECT_EQ(fileContent(directory_ / "OUTPUT.SCA"), "RefPoint( 7 x 0.5 E= 0.0 )\r\n");
    EXPECT_FALSE(h.waitExit(600ms).has_value()) << "it did not wait for a key";
    EXPECT_EQ(exitCode(pressKeyAtKeyPrompt(2)), 0) << screen();

    // A failure: its report in place of the line, and the status of a failure.
    PtyHarness failing;
    failing.start(TOLMAR_WINE_RUN, {TOLMAR_WINDOWS_EXE, "nix.scm"}, directory_.string());
    ASSERT_TRUE(failing.waitFor([&] { return failing.rowBytes(2) == padded(keyPrompt); }, 30s)) << failing.screenText();
    EXPECT_EQ(failing.rowBytes(1), padded("tolmar: nix.scm: Datei nicht gefunden (53)"));
    EXPECT_EQ(exitCode(e2e::pressKeyAtKeyPrompt(failing, 2, 10s)), 1) << failing.screenText();
}

// Ctrl-C while a named source is converted ends the run, as SIGINT does on
// Linux: the old output whole, the new file beside it removed.
TEST_F(WineRun, CtrlCWhileASourceIsNamedLeavesTheOldOutputAndNothingBesideIt) {
    putFile(directory_ / "OUTPUT.SCA", "old\r\n");
    // 100 MB: the run is still at it when the Ctrl-C comes. (With a source
    // from a pipe that waited for more data, Wine ended the process by its
    // own handling here before the run saw the request.)
    std::string lines;
    for (int i = 0; i < 4000; ++i) lines += "RefPoint( 7 x " + std::to_string(i) + ".5 ) ; " + std::string(40, 'x') + "\r\n";
    {
        std::ofstream big(directory_ / "BIG.SCM", std::ios::binary);
        for (int i = 0; i < 400; ++i) big << lines;
    }
    const auto filesHere = [&] {
        int files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(directory_)) ++files;
        return files;
    };
    h.start(TOLMAR_WINE_RUN, {TOLMAR_WINDOWS_EXE, "big.scm"}, directory_.string());
    // The new file is there and grows.
    ASSERT_TRUE(h.waitFor([&] { return filesHere() == 3; }, 30s));
    h.sendKeys("\x03");
    EXPECT_TRUE(h.waitExit(30s).has_value()) << screen();
    EXPECT_EQ(fileContent(directory_ / "OUTPUT.SCA"), "old\r\n") << "the conversion ended before the Ctrl-C";
    EXPECT_EQ(filesHere(), 2) << "the new file beside OUTPUT.SCA is removed";
}

// As a script runs it: the report on standard error, in code page 437 where
// that is redirected; the standard streams as source and output; the same
// bytes as the Linux build; a name outside the ANSI code page.
TEST_F(WineRun, ASourceNamedWithTheStreamsRedirectedConvertsAsOnLinux) {
    const Redirected missing = runRedirected({TOLMAR_WINE_RUN, TOLMAR_WINDOWS_EXE, "-o", "out", "nix.scm"}, directory_, "");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.errors, "tolmar: nix.scm: Datei nicht gefunden (53)\r\n");
    EXPECT_EQ(missing.output, "");
    putFile(directory_ / "EDAM.SCM", "x\r\n");
    const Redirected same =
        runRedirected({TOLMAR_WINE_RUN, TOLMAR_WINDOWS_EXE, "-o", "edam.scm", "EDAM.SCM"}, directory_, "");
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.errors, "tolmar: edam.scm: Datei bereits ge\x94" "ffnet (55)\r\n");

    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        const std::string source = generatedSource(seed);
        const Redirected onLinux = runRedirected({TOLMAR_BINARY, "-o", "-", "-"}, directory_, source);
        const Redirected onWindows = runRedirected({TOLMAR_WINE_RUN, TOLMAR_WINDOWS_EXE, "-o", "-", "-"}, directory_, source);
        EXPECT_EQ(onLinux.status, 0);
        EXPECT_GT(onLinux.output.size(), 1000u);
        EXPECT_EQ(onWindows.status, 0) << onWindows.errors;
        EXPECT_EQ(onWindows.output, onLinux.output);
    }

    // 日本.scm
    const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac.scm";
    putFile(directory_ / japanese, "LayerCall( x 8 )\r\n");
    const Redirected named = runRedirected({TOLMAR_WINE_RUN, TOLMAR_WINDOWS_EXE, japanese}, directory_, "");
    EXPECT_EQ(named.status, 0) << named.errors;
    EXPECT_EQ(fileContent(directory_ / "OUTPUT.SCA"), ";NeueLayNr \r\nLayerCall( x NewNr )\r\n");
}

// The console backend's own tests need a real console; Wine makes one of
// this terminal. Each test of closing the window runs in a process of its own.
TEST(WineConsole, TheConsoleBackendTestsPassInWinesConsole) {
    for (const char* filter : {"-*ClosingTheWindow*", "*ClosingTheWindowCutsABlockedRead*",
                               "*ClosingTheWindowJustBeforeABlockingRead*"}) {
        SCOPED_TRACE(filter);
        PtyHarness h;
        h.start(TOLMAR_WINE_RUN, {TOLMAR_WINDOWS_CONSOLE_TESTS, std::string("--gtest_filter=") + filter});
        const auto status = h.waitExit(120s);
        h.pump(100ms);
        EXPECT_EQ(exitCode(status), 0) << h.output();
        // Wine's console redraws as it goes: the text without its control
        // sequences and line ends, which may fall inside a word.
        std::string text;
        const std::string& output = h.output();
        for (std::size_t i = 0; i < output.size(); ++i) {
            if (output[i] == '\x1b' && i + 1 < output.size() && output[i + 1] == '[') {
                i += 2;
                while (i < output.size() && !(output[i] >= '@' && output[i] <= '~')) ++i;
            } else if (output[i] != '\r' && output[i] != '\n') {
                text += output[i];
            }
        }
        EXPECT_NE(text.find("PASSED"), std::string::npos) << h.output();
        EXPECT_EQ(text.find("FAILED"), std::string::npos) << h.output();
    }
}

}  // namespace
}  // namespace tolmar::e2e
