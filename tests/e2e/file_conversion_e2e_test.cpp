// The real tolmar binary given a source on its command line: as a script
// runs it (the streams redirected, no terminal), under make, in a
// pseudo-terminal, and ended by a signal or a full disk in the middle.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "e2e/pty_harness.h"
#include "e2e/whole_run.h"

namespace tolmar::e2e {
namespace {

struct Ran {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string output;
    std::string errors;
};

// Runs argv in the folder with standard input from the bytes given and
// standard output and error into files, in a session of its own (no
// terminal), as make or a script starts it.
Ran runScripted(const std::vector<std::string>& argv, const fs::path& folder, const std::string& input = {}) {
    const fs::path scratch = fs::temp_directory_path() / ("tolmar-run-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    { std::ofstream(scratch / "in", std::ios::binary) << input; }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::dup2(::open((scratch / "in").c_str(), O_RDONLY), 0);
        ::dup2(::open((scratch / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        ::dup2(::open((scratch / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Ran ran;
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    ran.output = read(scratch / "out");
    ran.errors = read(scratch / "err");
    fs::remove_all(scratch);
    return ran;
}

class FileRun : public WholeRun {
protected:
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(directory_)) found.insert(entry.path().filename().string());
        return found;
    }
};

const std::string edam = "Area( 5 )\r\n  LayerCall( :boden 8 )\r\n  RefPoint( 7 :ende 0.5 )\r\n";
const std::string edamConverted = "Area( 5 )\r\n;NeueLayNr \r\n  LayerCall( :boden NewNr )\r\n  RefPoint( 7 :ende 0.5 E= 0.0 )\r\n";

TEST_F(FileRun, AMissingSourceIsOneReportOnStandardErrorAndTheOutputStays) {
    put("out", "old\r\n");
    const Ran ran = runScripted({TOLMAR_BINARY, "-o", "out", "missing.scm"}, directory_);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.errors, "tolmar: missing.scm: Datei nicht gefunden (53)\n");
    EXPECT_EQ(ran.output, "");
    EXPECT_EQ(get("out"), "old\r\n");
    EXPECT_EQ(names(), (std::set<std::string>{"out"}));
}

TEST_F(FileRun, ConvertsIntoOutputScaBesideTheSourceOrIntoTheOutputNamed) {
    fs::create_directory(directory_ / "Sz\xc3\xa9nerie");
    put("Sz\xc3\xa9nerie/Edam Nord.scm", edam);
    put("Sz\xc3\xa9nerie/OUTPUT.SCA", "old\r\n");
    const Ran beside = runScripted({TOLMAR_BINARY, "Sz\xc3\xa9nerie/Edam Nord.scm"}, directory_);
    EXPECT_EQ(beside.status, 0) << beside.errors;
    EXPECT_EQ(beside.output + beside.errors, "");
    EXPECT_EQ(get("Sz\xc3\xa9nerie/OUTPUT.SCA"), edamConverted);
    EXPECT_FALSE(exists("OUTPUT.SCA"));

    const Ran named = runScripted({TOLMAR_BINARY, "--output", "edam.sca", "Sz\xc3\xa9nerie/Edam Nord.scm"}, directory_);
    EXPECT_EQ(named.status, 0) << named.errors;
    EXPECT_EQ(get("edam.sca"), edamConverted);
    EXPECT_EQ(names(), (std::set<std::string>{"Sz\xc3\xa9nerie", "edam.sca"}));
}

TEST_F(FileRun, StandardInputToStandardOutputAndNothingElse) {
    const Ran ran = runScripted({TOLMAR_BINARY, "-o", "-", "-"}, directory_, edam);
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.output, edamConverted);
    EXPECT_EQ(ran.errors, "");
    EXPECT_EQ(names(), std::set<std::string>{});
}

TEST_F(FileRun, UsageErrorsEndWithStatus2AndTouchNothing) {
    put("EDAM.SCM", edam);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-x", "EDAM.SCM"}, {"-o"}, {"-o", "out"}, {"EDAM.SCM", "OTHER.SCM"}}) {
        std::vector<std::string> argv = {TOLMAR_BINARY};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const Ran ran = runScripted(argv, directory_);
        EXPECT_EQ(ran.status, 2) << arguments[0];
        EXPECT_EQ(ran.output, "");
        EXPECT_TRUE(ran.errors.starts_with("tolmar: ")) << ran.errors;
        EXPECT_NE(ran.errors.find("\nUsage: tolmar [-o OUTPUT] SOURCE"), std::string::npos) << ran.errors;
        EXPECT_EQ(names(), std::set<std::string>{"EDAM.SCM"});
    }
}

TEST_F(FileRun, LfLineEndsAreWarnedOfAndTheReportIsInTheLocalesCharacterSet) {
    put("LF.SCM", "LayerCall( :a 8 )\nRefPoint( 7 :x 0.5 )\n");
    const Ran warned = runScripted({TOLMAR_BINARY, "-o", "out", "LF.SCM"}, directory_);
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.errors,
              "tolmar: LF.SCM: warning: its lines end in LF alone and are read as one line, as DOS reads them; "
              "make them CR LF first: sed 's/$/\\r/' 'LF.SCM' > NEW.SCM\n");
    EXPECT_EQ(get("out"), ";NeueLayNr \r\nLayerCall( :a NewNr )\r\n");

    // The umlaut of "geöffnet" as the locale shows it.
    put("EDAM.SCM", edam);
    const struct {
        const char* locale;
        std::string text;
    } locales[] = {{"LC_ALL=C.UTF-8", "ge\xc3\xb6" "ffnet"}, {"LC_ALL=C", "geoffnet"}};
    for (const auto& l : locales) {
        const Ran ran = runScripted({"env", l.locale, TOLMAR_BINARY, "-o", "EDAM.SCM", "EDAM.SCM"}, directory_);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.errors, "tolmar: EDAM.SCM: Datei bereits " + l.text + " (55)\n") << l.locale;
        EXPECT_EQ(get("EDAM.SCM"), edam);
    }
}

// A failure in the middle: the old output byte for byte, nothing beside it.
TEST_F(FileRun, AFullDiskOrASignalInTheMiddleLeavesTheOldOutputAndNoFileBesideIt) {
    std::string big;
    for (int i = 0; i < 400; ++i) big += "RefPoint( 7 x " + std::to_string(i) + ".5 )\r\n";
    put("BIG.SCM", big);
    put("OUTPUT.SCA", "old\r\n");
    // A file-size limit of 4 blocks of 512 bytes: the medium is full.
    const Ran full = runScripted({"/bin/sh", "-c", std::string("ulimit -f 4; exec ") + TOLMAR_BINARY + " BIG.SCM"},
                                 directory_);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.errors, "tolmar: OUTPUT.SCA: Diskette/Festplatte voll (61)\n");
    EXPECT_EQ(get("OUTPUT.SCA"), "old\r\n");
    EXPECT_EQ(names(), (std::set<std::string>{"BIG.SCM", "OUTPUT.SCA"}));

    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        fs::remove(directory_ / "SLOW.SCM");
        ASSERT_EQ(::mkfifo((directory_ / "SLOW.SCM").c_str(), 0600), 0);
        const int pipe = ::open((directory_ / "SLOW.SCM").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(pipe, 0);
        PtyHarness run;
        run.start(TOLMAR_BINARY, {"SLOW.SCM"}, directory_.string());
        // Several blocks written to the new file beside OUTPUT.SCA, then the signal.
        ASSERT_EQ(::write(pipe, big.data(), 8000), 8000);
        ASSERT_TRUE(waitUntilPipeTaken(run, pipe));
        ASSERT_EQ(names().size(), 4u) << "the new file beside OUTPUT.SCA";
        ::kill(run.pid(), signal);
        EXPECT_TRUE(endedBy(run.waitExit(), signal));
        ::close(pipe);
        EXPECT_EQ(get("OUTPUT.SCA"), "old\r\n");
        EXPECT_EQ(names(), (std::set<std::string>{"BIG.SCM", "OUTPUT.SCA", "SLOW.SCM"}));
        EXPECT_EQ(run.output(), "") << "nothing on the terminal";
    }
}

// One run at a time per output, whichever way in: a run that finds the
// output held by the other ends with 70 and writes nothing.
TEST_F(FileRun, ADialogueRunAndANamedSourceNeverWriteOneOutputAtOnce) {
    put("EDAM.SCM", edam);
    put("OUTPUT.SCA", "old\r\n");
    ASSERT_EQ(::mkfifo((directory_ / "SLOW.SCM").c_str(), 0600), 0);
    int pipe = ::open((directory_ / "SLOW.SCM").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    // The dialogue has OUTPUT.SCA open and waits for its source's data.
    start();
    answer("slow.scm\r");
    ASSERT_TRUE(h.waitFor([&] { return h.rowBytes(19) == padded("") && processState(h.pid()) == 'S'; })) << screen();
    const Ran named = runScripted({TOLMAR_BINARY, "EDAM.SCM"}, directory_);
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(named.errors, "tolmar: OUTPUT.SCA: Zugriff verweigert (70)\n");
    EXPECT_EQ(names(), (std::set<std::string>{"EDAM.SCM", "OUTPUT.SCA", "SLOW.SCM"}));
    EXPECT_EQ(get("OUTPUT.SCA"), "old\r\n");
    ASSERT_EQ(::write(pipe, "x\r\n", 3), 3);
    ::close(pipe);
    EXPECT_EQ(exitCode(h.waitExit()), 0) << screen();
    EXPECT_EQ(get("OUTPUT.SCA"), "x\r\n");

    // The other way round: the named source waits for its data, holding OUTPUT.SCA.
    pipe = ::open((directory_ / "SLOW.SCM").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    PtyHarness run;
    run.start(TOLMAR_BINARY, {"SLOW.SCM"}, directory_.string());
    ASSERT_TRUE(run.waitFor([&] { return names().size() == 4 && processState(run.pid()) == 'S'; }));
    const Ran dialogue = runScripted({TOLMAR_BINARY}, directory_, "edam.scm\r\n");
    EXPECT_EQ(dialogue.status, 255);
    EXPECT_NE(dialogue.output.find("\r\nZugriff verweigert in Zeile"), std::string::npos) << dialogue.output;
    EXPECT_EQ(get("OUTPUT.SCA"), "x\r\n");
    ASSERT_EQ(::write(pipe, "y\r\n", 3), 3);
    ::close(pipe);
    EXPECT_EQ(exitCode(run.waitExit()), 0);
    EXPECT_EQ(get("OUTPUT.SCA"), "y\r\n");
    EXPECT_EQ(names(), (std::set<std::string>{"EDAM.SCM", "OUTPUT.SCA", "SLOW.SCM"}));
}

// In a terminal: not a byte sent to it, its modes as they were; a failure
// sends its one line.
TEST_F(FileRun, InATerminalNothingIsSentButTheReport) {
    put("EDAM.SCM", edam);
    h.start(TOLMAR_BINARY, {"EDAM.SCM"}, directory_.string());
    EXPECT_EQ(exitCode(h.waitExit()), 0);
    h.pump(100ms);
    EXPECT_EQ(h.output(), "");
    EXPECT_TRUE(h.modesRestored());
    EXPECT_EQ(get("OUTPUT.SCA"), edamConverted);

    PtyHarness failing;
    failing.start(TOLMAR_BINARY, {"-o", "out", "nix.scm"}, directory_.string());
    EXPECT_EQ(exitCode(failing.waitExit()), 1);
    failing.pump(100ms);
    EXPECT_EQ(failing.output(), "tolmar: nix.scm: Datei nicht gefunden (53)\r\n");
    EXPECT_TRUE(failing.modesRestored());
}

// The rule of the README: make builds each output once and then only the
// one whose source changed.
TEST_F(FileRun, AMakefileBuildsThreeOutputsAndRebuildsOnlyTheChangedOne) {
    put("Makefile", std::string("TOLMAR = ") + TOLMAR_BINARY +
                        "\nall: A.sca B.sca C.sca\n%.sca: %.scm\n\t$(TOLMAR) -o $@ $<\n");
    for (const char* name : {"A", "B", "C"}) put(std::string(name) + ".scm", "LayerCall( :" + std::string(name) + " 8 )\r\n");
    const Ran first = runScripted({"make", "-s"}, directory_);
    EXPECT_EQ(first.status, 0) << first.errors;
    for (const char* name : {"A", "B", "C"})
        EXPECT_EQ(get(std::string(name) + ".sca"), ";NeueLayNr \r\nLayerCall( :" + std::string(name) + " NewNr )\r\n");
    // B's source changed after the outputs were made (the times set back,
    // so that the file system's clock steps do not matter).
    const auto now = fs::file_time_type::clock::now();
    for (const char* name : {"A", "B", "C"}) {
        fs::last_write_time(directory_ / (std::string(name) + ".scm"), now - std::chrono::seconds(20));
        fs::last_write_time(directory_ / (std::string(name) + ".sca"), now - std::chrono::seconds(10));
    }
    put("B.scm", "RefPoint( 7 :B 0.5 )\r\n");
    fs::last_write_time(directory_ / "B.scm", now - std::chrono::seconds(5));
    const Ran second = runScripted({"make"}, directory_);
    EXPECT_EQ(second.status, 0) << second.errors;
    EXPECT_EQ(second.output, std::string(TOLMAR_BINARY) + " -o B.sca B.scm\n");
    EXPECT_EQ(get("B.sca"), "RefPoint( 7 :B 0.5 E= 0.0 )\r\n");
    const Ran third = runScripted({"make", "-q", "A.sca", "B.sca", "C.sca"}, directory_);
    EXPECT_EQ(third.status, 0) << "all up to date";
}

}  // namespace
}  // namespace tolmar::e2e
