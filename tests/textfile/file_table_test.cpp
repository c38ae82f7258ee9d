/*
 * Checks the file table's opening, line reading, line writing and closing against an in-memory
 * host file system and a scripted keyboard. The tests work through file numbers and then look at
 * the fake from outside: the content at a host path, the sizes of reads and writes, the handles
 * still open. Failures come from the fake, which raises a chosen fault at a chosen host call, and
 * raised() turns the resulting RunError into its number. Output leaves in blocks, so content is
 * often compared before closeAll and again after it, when the last part has gone out.
 */
#include "support/raised.h"
#include "textfile/file_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/run_error.h"
#include "support/fake_file_system.h"
#include "support/fake_keyboard.h"
#include "support/read_line.h"

namespace tolmar::textfile {
namespace {

using host::FileFault;
using testing::FakeFileSystem;
using Operation = FakeFileSystem::Operation;

using testing::raised;

// Reads the source the way the run does: the first line without a test,
// then a line after every atEndOfData that gives false. atEndOfData is asked
// twice each time, to show that it takes nothing.
std::vector<std::string> readAsRun(FileTable& files, int number) {
    // A source without any line makes the first readLine raise 62, which passes through here to
    // the caller. Tests with such sources therefore ask raised() instead of calling this.
    std::vector<std::string> lines;
    do {
        lines.push_back(tolmar::testing::readLine(files, number));
        bool first = files.atEndOfData(number);
        EXPECT_EQ(files.atEndOfData(number), first);
        if (first) break;
    } while (true);
    return lines;
}

// A CR ends a line and takes a LF directly behind it along. A LF without a CR before it is data,
// and so is a CR directly behind such a LF. NULs are dropped, and 0x1A ends the data wherever it
// stands. In "AB\n\n\rCD\r\rEF" the first CR follows a LF and stays in the line, the second ends
// it, and the third ends an empty line.
TEST(ReadLine, LineForms) {
    const struct {
        // A std::string, since some sources hold NULs: those are built with an explicit length, as
        // a plain literal would stop at the first one. Literals split behind \x1A keep a following
        // C or D out of the hex escape.
        std::string source;
        std::vector<std::string> lines;
    } cases[] = {
        {"AB\r\nCD\r\n", {"AB", "CD"}},
        {"AB\r\nCD", {"AB", "CD"}},
        {"AB\r\n\x1A", {"AB"}},
        {"AB\x1A" "CD\r\n", {"AB"}},
        {"AB\r\r\nCD", {"AB", "", "CD"}},
        {"AB\rCD\r", {"AB", "CD"}},
        {"AB\nCD\n", {"AB\nCD\n"}},
        {"AB\n\r\nCD\r\n", {"AB\n\r\nCD"}},
        {"AB\n\n\rCD\r\rEF", {"AB\n\n\rCD", "", "EF"}},
        {std::string("A\0B\r\n", 5), {"AB"}},
        {std::string("\0\0\r\nX", 5), {"", "X"}},
        // A NUL between a LF and a CR: the CR is no longer directly behind
        // the LF, so it ends the line.
        {std::string("AB\n\0\rCD\r\n", 9), {"AB\n", "CD"}},
        {std::string("AB\n\0\n\rCD\r\n", 10), {"AB\n\n\rCD"}},
        {"\r\n", {""}},
        {"AB\r\x1A" "CD", {"AB"}},
        {"\x80\xFF\x1B\r\n", {"\x80\xFF\x1B"}},
        // A CR at the end of one 512-byte block, its LF at the start of the next.
        {std::string(511, 'x') + "\r\nAB", {std::string(511, 'x'), "AB"}},
        {std::string(511, 'x') + "\n\rAB", {std::string(511, 'x') + "\n\rAB"}},
    };
    for (const auto& c : cases) {
        // PrintToString escapes the control bytes, so that a failing case can be read; 20 bytes
        // keep the 511-byte ones short.
        SCOPED_TRACE(::testing::PrintToString(c.source.substr(0, 20)));
        FakeFileSystem fs;
        fs.addFile("/work/SRC.SCM", c.source);
        FileTable files(fs);
        files.openForReading(1, "src.scm");
        EXPECT_EQ(readAsRun(files, 1), c.lines);
        // Reading on behind the last line raises 62, and the end stays the end afterwards.
        EXPECT_EQ(raised([&] { tolmar::testing::readLine(files, 1); }), 62);
        EXPECT_TRUE(files.atEndOfData(1));
        // The same lines come without any atEndOfData in between.
        FileTable again(fs);
        // A second table reads the file while the first still has it open, so the position must
        // belong to the opening and not to the file.
        again.openForReading(1, "src.scm");
        std::vector<std::string> plain;
        // The 62 at the end stops the loop. readLine raises before push_back runs, so the failed
        // call adds no line.
        while (raised([&] { plain.push_back(tolmar::testing::readLine(again, 1)); }) == 0) {
        }
        EXPECT_EQ(plain, c.lines);
        files.closeAll();
        again.closeAll();
        EXPECT_EQ(fs.openHandles(), 0);
    }
}

// A 0x1A in front hides the line behind it, so this source counts as empty. The 62 does not close
// the file.
TEST(ReadLine, EmptySourceAndLeadingCtrlZGiveSixtyTwo) {
    for (const std::string source : {"", "\x1A" "AB\r\n"}) {
        FakeFileSystem fs;
        fs.addFile("/work/SRC.SCM", source);
        FileTable files(fs);
        files.openForReading(1, "SRC.SCM");
        EXPECT_EQ(raised([&] { tolmar::testing::readLine(files, 1); }), 62);
        EXPECT_TRUE(files.isOpen(1));
    }
}

TEST(ReadLine, LineLengths) {
    // With its CR LF a line of 510 bytes fills one block exactly; with 511 the CR is the last byte
    // of the block and the LF the first of the next; with 512 both fall into the next block.
    // 32,766 is the longest line that is accepted.
    for (std::size_t length : {255u, 256u, 510u, 511u, 512u, 32766u}) {
        SCOPED_TRACE(length);
        FakeFileSystem fs;
        std::string line(length, 'a');
        // A last byte unlike the others shows up a copy that puts the end of the line in the wrong
        // place.
        line[length - 1] = 'z';
        fs.addFile("/work/SRC.SCM", line + "\r\nnext\r\n");
        FileTable files(fs);
        files.openForReading(1, "SRC.SCM");
        EXPECT_EQ(tolmar::testing::readLine(files, 1), line);
        // Reading "next" cleanly proves that the whole CR LF before it was taken, also where a
        // block border splits it.
        EXPECT_EQ(tolmar::testing::readLine(files, 1), "next");
    }
    FakeFileSystem fs;
    // One byte more than the longest line gives 5, and the file stays open.
    fs.addFile("/work/SRC.SCM", std::string(32767, 'a') + "\r\n");
    FileTable files(fs);
    files.openForReading(1, "SRC.SCM");
    EXPECT_EQ(raised([&] { tolmar::testing::readLine(files, 1); }), 5);
    EXPECT_TRUE(files.isOpen(1));
}

TEST(ReadLine, ReadsBlocksOf512AndNothingBehindCtrlZ) {
    FakeFileSystem fs;
    // The 0x1A lies at offset 1,203, behind 1,200 bytes, CR LF and the B. That is inside the third
    // block, which covers 1,024 to 1,535, so a fourth read would be one for data that no line can
    // use.
    fs.addFile("/work/SRC.SCM", std::string(1200, 'a') + "\r\n" + "B\x1A" + std::string(5000, 'c'));
    FileTable files(fs);
    files.openForReading(1, "SRC.SCM");
    EXPECT_EQ(readAsRun(files, 1), (std::vector<std::string>{std::string(1200, 'a'), "B"}));
    EXPECT_EQ(fs.readSizes(), (std::vector<std::size_t>{512, 512, 512}));
}

// The scan for line ends takes eight bytes at a time: each special byte, and
// bytes next to them that are plain, at every place in a word and around the
// borders of the 512-byte blocks.
TEST(ReadLine, SpecialBytesAtEveryPlace) {
    const struct {
        std::string mark;
        // Builds the expected lines from the bytes put before the mark; the source always goes on
        // with "yz" and CR LF behind the mark. An empty result stands for a source that gives 62
        // at once.
        std::function<std::vector<std::string>(const std::string&)> lines;  // of the bytes before it
    } marks[] = {
        {std::string(1, '\0'), [](const std::string& x) { return std::vector<std::string>{x + "yz"}; }},
        {"\n", [](const std::string& x) { return std::vector<std::string>{x + "\nyz"}; }},
        {"\r", [](const std::string& x) { return std::vector<std::string>{x, "yz"}; }},
        {"\r\n", [](const std::string& x) { return std::vector<std::string>{x, "yz"}; }},
        {"\n\r", [](const std::string& x) { return std::vector<std::string>{x + "\n\ryz"}; }},
        {"\r\x1A", [](const std::string& x) { return std::vector<std::string>{x}; }},
        {"\x1A", [](const std::string& x) {
             // At place 0 nothing stands before the 0x1A, so there is no line at all. The mark CR
             // 0x1A differs there: its CR still ends one empty line.
             return x.empty() ? std::vector<std::string>{} : std::vector<std::string>{x};
         }},
        {"\t\x1F\x1B\x19\x0B\x0C\x0E\x01", [](const std::string& x) {
             // Direct neighbours in value of NUL, LF, CR and 0x1A, among others. A scan whose
             // comparison is off by one would stop at them, but they are plain data.
             return std::vector<std::string>{x + "\t\x1F\x1B\x19\x0B\x0C\x0E\x01yz"};
         }},
    };
    std::vector<std::size_t> places;
    // Places 0 to 24 cover three whole words of eight bytes and the start of a fourth; the two
    // ranges below lie around the borders at 512 and 1,024.
    for (std::size_t place = 0; place <= 24; ++place) places.push_back(place);
    for (std::size_t place = 500; place <= 530; ++place) places.push_back(place);
    for (std::size_t place = 1015; place <= 1030; ++place) places.push_back(place);
    for (const auto& m : marks) {
        for (std::size_t place : places) {
            SCOPED_TRACE(::testing::PrintToString(m.mark) + " at " + std::to_string(place));
            std::string before;
            // The letters repeat every 26 bytes, which is no multiple of 8, so a word copied
            // twice, left out or shifted changes the line.
            for (std::size_t i = 0; i < place; ++i) before += static_cast<char>('a' + i % 26);
            FakeFileSystem fs;
            fs.addFile("/work/SRC.SCM", before + m.mark + "yz\r\n");
            FileTable files(fs);
            files.openForReading(1, "SRC.SCM");
            const std::vector<std::string> expected = m.lines(before);
            // readAsRun would let the 62 escape, so a source without lines is checked by its
            // number.
            if (expected.empty()) {
                EXPECT_EQ(raised([&] { tolmar::testing::readLine(files, 1); }), 62);
            } else {
                EXPECT_EQ(readAsRun(files, 1), expected);
            }
        }
    }
}

// The run reads every line into one TextLine: a line shorter than the one
// before holds only its own bytes.
TEST(ReadLine, IntoTheSameLine) {
    // The lines go from long to short, to empty and back, so bytes left from an earlier line would
    // show in a later one.
    FakeFileSystem fs;
    const std::vector<std::string> lines = {std::string(700, 'a'), "bc", "", "x\ny", "d", "",
                                            std::string(40, 'e')};
    std::string source;
    // A CR alone ends these lines. None of them begins with a LF, which would be taken as part of
    // the line end before it; the LF in "x\ny" stands inside the line and stays.
    for (const std::string& line : lines) source += line + "\r";
    fs.addFile("/work/SRC.SCM", source);
    FileTable files(fs);
    files.openForReading(1, "SRC.SCM");
    TextLine line = "left over from before";
    for (const std::string& expected : lines) {
        files.readLine(1, line);
        EXPECT_EQ(line, expected);
    }
    // The room made for the 700-byte line is still there after the short ones: reading into a line
    // does not give up its storage.
    EXPECT_GE(line.capacity(), 700u);
    EXPECT_TRUE(files.atEndOfData(1));
    EXPECT_EQ(raised([&] { files.readLine(1, line); }), 62);
}

// A line and its CR LF that end exactly at the end of a block, or whose CR
// is the last byte of a block, are written out with that block.
TEST(WriteLine, LineEndsAtTheBlockBorder) {
    // 510 bytes and CR LF make 512, so the first line alone fills the block. With 508 and 509 the
    // second line fills it; with 511 the CR is the last byte that fits, with 512 the last x.
    for (std::size_t size : {508u, 509u, 510u, 511u, 512u}) {
        SCOPED_TRACE(size);
        FakeFileSystem fs;
        FileTable files(fs);
        files.openForWriting(2, "OUTPUT.SCA");
        const std::string first(size, 'x');
        files.writeLine(2, first);
        files.writeLine(2, "ab");
        const std::string expected = first + "\r\nab\r\n";
        EXPECT_EQ(fs.content("/work/OUTPUT.SCA"), expected.substr(0, 512));
        files.closeAll();
        EXPECT_EQ(fs.content("/work/OUTPUT.SCA"), expected);
        // Exactly two writes, whichever line filled the block. For size 510 the file has 516
        // bytes: 512 during writeLine and 4 at closing.
        EXPECT_EQ(fs.writeSizes(), (std::vector<std::size_t>{512, expected.size() - 512}));
    }
}

// Nothing inside a line is translated: LF, CR, NUL and 0x1A go to a disk file as they are, unlike
// 0x1A to a character device. The five lines make 872 bytes with their CR LF, so one block leaves
// early and 360 bytes wait for closeAll.
TEST(WriteLine, BytesAsTheyAreAndBlocksOf512) {
    FakeFileSystem fs;
    FileTable files(fs);
    files.openForWriting(2, "OUTPUT.SCA");
    std::string all;
    // The counter is an int, since an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::vector<std::string> lines = {"", "a\nb\rc", all, std::string(600, 'x'), "\x1A"};
    std::string expected;
    for (const std::string& line : lines) {
        files.writeLine(2, line);
        expected += line + "\r\n";
    }
    EXPECT_EQ(fs.content("/work/OUTPUT.SCA"), expected.substr(0, 512));  // one block out so far
    files.closeAll();
    EXPECT_EQ(fs.content("/work/OUTPUT.SCA"), expected);
    EXPECT_EQ(fs.writeSizes(), (std::vector<std::size_t>{512, expected.size() - 512}));
    // The whole content was compared above, so closing adds no 0x1A of its own, and this shows
    // that no other file is left behind.
    EXPECT_EQ(fs.paths(), std::vector<std::string>{"/work/OUTPUT.SCA"});
}

TEST(WriteLine, LinesAroundTheRoomBehindTheBlockGoOutAsBlocksOnceFull) {
    // Lines of sizes about the most the room behind the block takes whole
    // (1,536 bytes with CR LF), after the block holds 0, 3 or 511 bytes,
    // many of them: each whole block is out once the line that fills it is
    // written, and the block being filled comes back to its place.
    for (const std::size_t lead : {std::size_t{0}, std::size_t{1}, std::size_t{509}}) {
        for (const std::size_t size : {1532u, 1533u, 1534u, 1535u, 3000u}) {
            SCOPED_TRACE(std::to_string(lead) + " then " + std::to_string(size));
            FakeFileSystem fs;
            FileTable files(fs);
            files.openForWriting(2, "OUTPUT.SCA");
            std::string expected;
            // Lead 0 writes no line at all, because an empty one would already put CR LF into the
            // block. Leads 1 and 509 become 3 and 511 bytes.
            if (lead != 0) {
                files.writeLine(2, std::string(lead, '-'));
                expected += std::string(lead, '-') + "\r\n";
            }
            for (int i = 0; i < 12; ++i) {
                // Each line has its own letter, so a block written twice or out of order is seen.
                const std::string line(size, static_cast<char>('a' + i));
                files.writeLine(2, line);
                expected += line + "\r\n";
                // The division rounds down to whole blocks. With lead 0 and size 1533, the first
                // line makes 1,535 bytes, of which 1,024 are out; the second makes 3,070, of which
                // 2,560 are out. ASSERT ends the test at the first wrong line, as the later ones
                // would only repeat the difference.
                ASSERT_EQ(fs.content("/work/OUTPUT.SCA"), expected.substr(0, expected.size() / 512 * 512)) << i;
            }
            files.closeAll();
            EXPECT_EQ(fs.content("/work/OUTPUT.SCA"), expected);
            // Round brackets give that many elements of 512; braces would give a list of two
            // numbers.
            std::vector<std::size_t> sizes(expected.size() / 512, 512);
            // With lead 0 and size 1534 the total is a multiple of 512, and closing must then make
            // no write of zero bytes.
            if (expected.size() % 512 != 0) sizes.push_back(expected.size() % 512);
            EXPECT_EQ(fs.writeSizes(), sizes);
        }
    }
}

// Opening must not cut the file. The cut belongs to the first write-out, here the one at closing,
// and it has to happen before the bytes go in, or 1,995 old ones would stay behind "new" and its
// CR LF.
TEST(OpenForWriting, OldContentStaysUntilFirstWriteOut) {
    FakeFileSystem fs;
    fs.addFile("/work/output.sca", std::string(2000, 'o'));
    FileTable files(fs);
    files.openForWriting(2, "OUTPUT.SCA");
    files.writeLine(2, "new");
    EXPECT_EQ(fs.content("/work/output.sca"), std::string(2000, 'o'));
    files.closeAll();
    // The stored spelling is reused; no second file appears.
    EXPECT_EQ(fs.content("/work/output.sca"), "new\r\n");
    EXPECT_EQ(fs.paths(), std::vector<std::string>{"/work/output.sca"});
}

TEST(FileTable, MisuseAndNumbers) {
    FakeFileSystem fs;
    fs.addFile("/work/SRC.SCM", "A\r\n");
    FileTable files(fs);
    // Numbers outside the range give 52 before the name matters, and so does an empty name under a
    // good number. A number that is in range but not open gives 52 too.
    EXPECT_EQ(raised([&] { files.openForReading(0, "SRC.SCM"); }), 52);
    EXPECT_EQ(raised([&] { files.openForReading(256, "SRC.SCM"); }), 52);
    EXPECT_EQ(raised([&] { files.openForWriting(-1, "X"); }), 52);
    EXPECT_EQ(raised([&] { files.openForReading(1, ""); }), 52);
    EXPECT_EQ(raised([&] { tolmar::testing::readLine(files, 1); }), 52);
    EXPECT_EQ(raised([&] { files.atEndOfData(300); }), 52);
    EXPECT_EQ(raised([&] { files.writeLine(2, "x"); }), 52);
    files.openForReading(1, "SRC.SCM");
    files.openForReading(3, "src.scm");  // the same file may be read twice
    // A number in use is refused with 55 even for a file that may be read twice.
    EXPECT_EQ(raised([&] { files.openForReading(1, "SRC.SCM"); }), 55);
    files.openForWriting(2, "OUT.SCA");
    // The number is checked before the host is asked to create anything, which the look for
    // OTHER.SCA below confirms.
    EXPECT_EQ(raised([&] { files.openForWriting(2, "OTHER.SCA"); }), 55);
    // Reading from an output counts as being at its end and gives 62, while atEndOfData on it and
    // writing to a source are wrong uses of the mode and give 54.
    EXPECT_EQ(raised([&] { tolmar::testing::readLine(files, 2); }), 62);
    EXPECT_EQ(raised([&] { files.atEndOfData(2); }), 54);
    EXPECT_EQ(raised([&] { files.writeLine(1, "x"); }), 54);
    EXPECT_EQ(files.openCount(), 3);
    EXPECT_FALSE(fs.exists("/work/OTHER.SCA"));
    files.closeAll();
    EXPECT_EQ(files.openCount(), 0);
    EXPECT_EQ(fs.openHandles(), 0);
    files.closeAll();  // nothing open: nothing to do
}

// The first four names lead to the same full path once case and ".." are resolved. LINK.SCM has a
// path of its own, so only the file identity can tell that it is the output.
TEST(FileTable, SameFileIsRefusedWithFiftyFive) {
    const struct {
        const char* label;
        const char* source;
    } sources[] = {
        {"same name", "OUTPUT.SCA"},
        {"other case", "output.sca"},
        {"full path", "C:\\WORK\\OUTPUT.SCA"},
        {"relative path", "..\\work\\Output.Sca"},
        {"link", "LINK.SCM"},
    };
    for (const auto& s : sources) {
        SCOPED_TRACE(s.label);
        FakeFileSystem fs;
        fs.addFile("/work/OUTPUT.SCA", "old\r\n");
        fs.addLink("/work/OUTPUT.SCA", "/work/LINK.SCM");
        FileTable files(fs);
        files.openForReading(1, s.source);
        EXPECT_EQ(raised([&] { files.openForWriting(2, "OUTPUT.SCA"); }), 55);
        EXPECT_FALSE(files.isOpen(2));
        files.closeAll();
        // The refusal comes before any cut, so the source keeps its bytes even though it was asked
        // for as output.
        EXPECT_EQ(fs.content("/work/OUTPUT.SCA"), "old\r\n");
        EXPECT_EQ(fs.openHandles(), 0);
    }
    // The other way round: a source that is the output already open.
    FakeFileSystem fs;
    fs.addFile("/work/OUTPUT.SCA", "old\r\n");
    fs.addLink("/work/OUTPUT.SCA", "/work/LINK.SCM");
    FileTable files(fs);
    files.openForWriting(2, "OUTPUT.SCA");
    EXPECT_EQ(raised([&] { files.openForReading(1, "output.sca"); }), 55);
    EXPECT_EQ(raised([&] { files.openForReading(1, "link.scm"); }), 55);
    EXPECT_EQ(files.openCount(), 1);
}

// Two runs on one output: the second finds it held and leaves it alone,
// whether it found the file or created it (it is held from its opening);
// once the first has closed it, the next run takes it.
TEST(FileTable, AnOutputHeldByAnotherRunGivesSeventyAndStaysAsItIs) {
    // The file that existed is opened and the missing one created, and the hold has to be taken on
    // both ways.
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "existed" : "created");
        FakeFileSystem fs;
        if (existed) fs.addFile("/work/OUTPUT.SCA", std::string(700, 'o'));
        FileTable first(fs);
        first.openForWriting(2, "OUTPUT.SCA");
        // 602 bytes with CR LF: 512 go out and 90 stay in the block. A size of 512 below also
        // shows that the 700 old bytes were cut first.
        first.writeLine(2, std::string(600, 'a'));  // one block out: the file is cut and written
        const std::string written = fs.content("/work/OUTPUT.SCA");
        ASSERT_EQ(written.size(), 512u);

        FileTable second(fs);
        EXPECT_EQ(raised([&] { second.openForWriting(2, "output.sca"); }), 70);
        EXPECT_EQ(second.openCount(), 0);
        // The one handle left is the first table's; the second closed what it had opened before it
        // was refused.
        EXPECT_EQ(fs.openHandles(), 1);
        EXPECT_EQ(fs.content("/work/OUTPUT.SCA"), written);

        first.closeAll();
        EXPECT_EQ(fs.content("/work/OUTPUT.SCA"), std::string(600, 'a') + "\r\n");
        second.openForWriting(2, "OUTPUT.SCA");
        second.closeAll();
        // Closing an output that was never written to cuts it, so the second run leaves an empty
        // file.
        EXPECT_EQ(fs.content("/work/OUTPUT.SCA"), "");
    }
}

// What another program puts at OUTPUT.SCA between the look-up that found
// none and the creation is not followed: it is looked up again and opened
// by the rules for a file that was there.
TEST(OpenForWriting, AFileOrLinkThatAppearsBeforeTheCreationIsOpenedAsOneThatWasThere) {
    {
        FakeFileSystem fs;
        fs.addFile("/work/SRC.SCM", "source\r\n");
        FileTable files(fs);
        files.openForReading(1, "SRC.SCM");
        // The action runs as create is called, after the look-up has found no OUTPUT.SCA. The name
        // then leads to the open source, which would be cut and overwritten if the link were
        // simply followed.
        fs.beforeNext(Operation::create, [&] { fs.addLink("/work/SRC.SCM", "/work/OUTPUT.SCA"); });
        EXPECT_EQ(raised([&] { files.openForWriting(2, "OUTPUT.SCA"); }), 55);
        files.closeAll();
        EXPECT_EQ(fs.content("/work/SRC.SCM"), "source\r\n");
        EXPECT_EQ(fs.openHandles(), 0);
    }
    FakeFileSystem fs;
    FileTable files(fs);
    // Their content is longer than ours, so any part of it that was not cut would show behind
    // "ours".
    fs.beforeNext(Operation::create, [&] { fs.addFile("/work/OUTPUT.SCA", "theirs, longer than ours\r\n"); });
    files.openForWriting(2, "OUTPUT.SCA");
    files.writeLine(2, "ours");
    files.closeAll();
    EXPECT_EQ(fs.content("/work/OUTPUT.SCA"), "ours\r\n");
    EXPECT_EQ(fs.paths(), std::vector<std::string>{"/work/OUTPUT.SCA"});
}

// An identity the host could not tell says nothing: two such files are
// told apart by their full paths alone.
TEST(FileTable, UnknownIdentitiesAreNeverTheSameFile) {
    // Identities marked as unknown are unequal even with the same numbers, so a value of this kind
    // does not equal its own copy.
    EXPECT_NE((host::FileIdentity{1, 7, false}), (host::FileIdentity{1, 7, false}));
    EXPECT_NE((host::FileIdentity{1, 7, true}), (host::FileIdentity{1, 7, false}));
    EXPECT_EQ((host::FileIdentity{1, 7, true}), (host::FileIdentity{1, 7, true}));
    FakeFileSystem fs;
    fs.addFile("/work/SRC.SCM", "A\r\n");
    fs.addFile("/work/OUTPUT.SCA", "old\r\n");
    fs.loseIdentity("/work/SRC.SCM");
    fs.loseIdentity("/work/OUTPUT.SCA");
    FileTable files(fs);
    files.openForReading(1, "SRC.SCM");
    // Were two unknown identities taken as equal, this opening would be refused with 55.
    files.openForWriting(2, "OUTPUT.SCA");
    files.writeLine(2, "A");
    files.closeAll();
    EXPECT_EQ(fs.content("/work/OUTPUT.SCA"), "A\r\n");
    // The same full path is still the same file.
    files.openForReading(1, "OUTPUT.SCA");
    // Without an identity the full path still decides, here after the case is evened out.
    EXPECT_EQ(raised([&] { files.openForWriting(2, "output.sca"); }), 55);
    files.closeAll();
}

// The name is tried in capitals first: "exact.scm" finds EXACT.SCM, although exact.scm is spelled
// as asked. With no EDAM.SCM there, Edam.scm is taken before eDAM.SCM, as E comes before e in byte
// order.
TEST(FileTable, CaseInsensitiveLookup) {
    FakeFileSystem fs("/home/ann");
    fs.addFile("/home/ann/Sub/Edam.Scm", "edam\r\n");
    fs.addFile("/home/ann/EXACT.SCM", "exact\r\n");
    fs.addFile("/home/ann/exact.scm", "lower\r\n");
    fs.addFile("/home/ann/eDAM.SCM", "second\r\n");
    fs.addFile("/home/ann/Edam.scm", "first\r\n");
    FileTable files(fs);
    files.openForReading(1, "sub\\edam.scm");
    EXPECT_EQ(tolmar::testing::readLine(files, 1), "edam");
    files.openForReading(2, "exact.scm");
    EXPECT_EQ(tolmar::testing::readLine(files, 2), "exact");
    files.openForReading(3, "edam.scm");
    EXPECT_EQ(tolmar::testing::readLine(files, 3), "first");
    // A directory that exists keeps its stored spelling, Sub, while the new file's name is stored
    // in capitals.
    files.openForWriting(4, "sub\\new.sca");
    files.closeAll();
    EXPECT_TRUE(fs.exists("/home/ann/Sub/NEW.SCA"));
}

TEST(Devices, KeyboardKeysGiveTheirBytes) {
    using host::KeyCode;
    FakeFileSystem fs;
    // Backspace and Escape enter the line as bytes 0x08 and 0x1B, without editing it. The up
    // arrow, function, Ctrl-Break and Del keys leave nothing behind.
    testing::FakeKeyboard keyboard(testing::keys({KeyCode::backspace, KeyCode::up, KeyCode::escape, KeyCode::function,
                                                  KeyCode::ctrlBreak, KeyCode::del}) +
                                   testing::typed("\x81\t\r"));
    FileTable files(fs, &keyboard);
    files.openForReading(1, "KYBD:");
    EXPECT_EQ(tolmar::testing::readLine(files, 1), "\x08\x1b\x81\t");
}

TEST(Devices, KeyboardAndHostDevices) {
    FakeFileSystem fs;
    // The length of 7 carries the NUL into the key list; it is dropped on reading, so the second
    // line is "cd".
    testing::FakeKeyboard keyboard(testing::typed(std::string("ab\rc\0d\r", 7)));
    FileTable files(fs, &keyboard);
    files.openForReading(1, "kybd:");
    EXPECT_EQ(tolmar::testing::readLine(files, 1), "ab");
    EXPECT_EQ(keyboard.keysRead, 3);  // no LF looked for behind the CR
    EXPECT_EQ(tolmar::testing::readLine(files, 1), "cd");
    // The end of data cannot be asked of the keyboard and gives 5. Reading on once the keys have
    // run out gives 62, as at the end of a file.
    EXPECT_EQ(raised([&] { files.atEndOfData(1); }), 5);
    EXPECT_EQ(raised([&] { tolmar::testing::readLine(files, 1); }), 62);

    FileTable noKeyboard(fs);
    // A table without a keyboard still opens the device; only reading from it fails.
    noKeyboard.openForReading(1, "KYBD:");
    EXPECT_EQ(raised([&] { tolmar::testing::readLine(noKeyboard, 1); }), 62);

    for (const char* name : {"scrn:", "CONS:", "lpt1:", "LPT2:", "lpt3:"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(raised([&] { files.openForReading(2, name); }), 54);
    }
    // An unsupported device gives 80, while COM1 gives 68, since only port 2 is set up in this
    // test.
    EXPECT_EQ(raised([&] { files.openForReading(2, "pipe:"); }), 80);
    EXPECT_EQ(raised([&] { files.openForReading(2, "com1:"); }), 68);
    EXPECT_EQ(raised([&] { files.openForWriting(2, "scrn:"); }), 54);
    EXPECT_EQ(files.openCount(), 1);

    // Host character devices: byte by byte, 0x1A is data on reading and left out on writing.
    fs.addSerialPort(2, "A\x1A" "B\r\nC\r");
    fs.addCharacterDevice("/dev/sink");
    files.openForReading(2, "com2:");
    EXPECT_EQ(tolmar::testing::readLine(files, 2), "A\x1A" "B");
    // On a character device no LF is looked for behind a CR, as that could mean waiting for a byte
    // that never comes. The LF therefore begins the next line.
    EXPECT_EQ(tolmar::testing::readLine(files, 2), "\nC");
    EXPECT_TRUE(files.atEndOfData(2));
    files.openForWriting(3, "c:\\dev\\sink");
    files.writeLine(3, "x\x1Ay");
    // The bytes are already there before closeAll: a device gets them as they are written, not by
    // blocks, and closing adds nothing.
    EXPECT_EQ(fs.content("/dev/sink"), "xy\r\n");
    files.closeAll();
    EXPECT_EQ(fs.content("/dev/sink"), "xy\r\n");
    for (std::size_t size : fs.readSizes()) EXPECT_EQ(size, 1u);
    for (std::size_t size : fs.writeSizes()) EXPECT_EQ(size, 1u);
}

// Each row gives the host call that fails, the fault and the error number. The number depends on
// the direction as well: FileFault::other is 53 for a source and 67 for an output.
TEST(Failures, OpeningRefused) {
    const struct {
        bool writing;
        Operation operation;
        FileFault fault;
        int number;
    } cases[] = {
        {false, Operation::openRead, FileFault::tooManyOpen, 67},
        {false, Operation::openRead, FileFault::sharingConflict, 70},
        {false, Operation::openRead, FileFault::accessDenied, 75},
        {false, Operation::openRead, FileFault::other, 53},
        {false, Operation::openRead, FileFault::ioError, 57},
        {false, Operation::find, FileFault::pathNotFound, 76},
        {false, Operation::find, FileFault::notReady, 71},
        {false, Operation::currentDirectory, FileFault::pathNotFound, 76},
        {false, Operation::openRead, FileFault::outOfMemory, 7},
        {false, Operation::openRead, FileFault::nameRefused, 64},
        {false, Operation::find, FileFault::nameRefused, 64},
        {true, Operation::openWrite, FileFault::tooManyOpen, 67},
        {true, Operation::openWrite, FileFault::sharingConflict, 70},
        {true, Operation::openWrite, FileFault::accessDenied, 75},
        {true, Operation::openWrite, FileFault::writeProtected, 70},
        {true, Operation::openWrite, FileFault::other, 67},
        {true, Operation::openWrite, FileFault::unknownMedium, 72},
        {true, Operation::openWrite, FileFault::writeFault, 25},
        {true, Operation::openWrite, FileFault::noSuchUnit, 68},
        {true, Operation::openWrite, FileFault::deviceFailure, 57},
        {true, Operation::create, FileFault::directoryFull, 67},
        {true, Operation::create, FileFault::fullMedium, 67},
        {true, Operation::create, FileFault::accessDenied, 75},
        {true, Operation::create, FileFault::other, 67},
        {true, Operation::openWrite, FileFault::outOfMemory, 7},
        {true, Operation::create, FileFault::outOfMemory, 7},
        {true, Operation::openWrite, FileFault::nameRefused, 64},
        {true, Operation::lock, FileFault::sharingConflict, 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        SCOPED_TRACE(static_cast<int>(c.operation));
        FakeFileSystem fs;
        fs.addFile("/work/SRC.SCM", "A\r\n");
        // create is reached only when the look-up finds no file, so the output must be absent for
        // those rows.
        if (c.operation != Operation::create) fs.addFile("/work/OUTPUT.SCA", "old");
        fs.failOn(c.operation, c.fault);
        FileTable files(fs);
        const int number =
            raised([&] { c.writing ? files.openForWriting(2, "OUTPUT.SCA") : files.openForReading(1, "SRC.SCM"); });
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(files.openCount(), 0);
        // This matters most for the lock row, where the file is already open when the fault comes
        // and its handle has to be given back.
        EXPECT_EQ(fs.openHandles(), 0);
        if (c.operation != Operation::create) {
            EXPECT_EQ(fs.content("/work/OUTPUT.SCA"), "old");
        }
    }
}

// A missing last part gives 53 on reading; a missing directory, or a file used as one, gives 76. A
// name of spaces leads to the directory itself and gives 75, unlike the empty name with its 52.
TEST(Failures, NamesThatFindNoFile) {
    FakeFileSystem fs;
    fs.addFile("/work/SRC.SCM", "A\r\n");
    FileTable files(fs);
    EXPECT_EQ(raised([&] { files.openForReading(1, "missing.scm"); }), 53);
    EXPECT_EQ(raised([&] { files.openForReading(1, "nodir\\src.scm"); }), 76);
    EXPECT_EQ(raised([&] { files.openForReading(1, "src.scm\\x"); }), 76);
    EXPECT_EQ(raised([&] { files.openForWriting(2, "nodir\\OUT.SCA"); }), 76);
    EXPECT_EQ(raised([&] { files.openForReading(1, "c:"); }), 75);       // the directory itself
    EXPECT_EQ(raised([&] { files.openForWriting(2, "c:\\"); }), 75);
    EXPECT_EQ(raised([&] { files.openForReading(1, "   "); }), 75);
    EXPECT_EQ(raised([&] { files.openForReading(1, "\\\\server\\x"); }), 76);
    EXPECT_EQ(raised([&] { files.openForReading(1, "e:src.scm"); }), 68);
    EXPECT_EQ(files.openCount(), 0);
    EXPECT_EQ(fs.paths(), std::vector<std::string>{"/work/SRC.SCM"});  // nothing created
}

TEST(Failures, ReadingFailsAndTheFileStaysOpen) {
    // During reading, ioError and outOfMemory both give 75, where an opening gives 57 and 7 for
    // them.
    for (auto [fault, number] : {std::pair{FileFault::ioError, 75}, {FileFault::sharingConflict, 70},
                                {FileFault::timedOut, 24}, {FileFault::outOfMemory, 75}}) {
        FakeFileSystem fs;
        fs.addFile("/work/SRC.SCM", "A\r\n" + std::string(600, 'b') + "\r\n");
        FileTable files(fs);
        files.openForReading(1, "SRC.SCM");
        fs.failOn(Operation::read, fault);
        EXPECT_EQ(raised([&] { tolmar::testing::readLine(files, 1); }), number);
        EXPECT_TRUE(files.isOpen(1));
        // The fault was for one call only, so the same line can be read on a second try.
        EXPECT_EQ(tolmar::testing::readLine(files, 1), "A");
        fs.failOn(Operation::read, fault);  // the second block
        EXPECT_EQ(raised([&] { tolmar::testing::readLine(files, 1); }), number);
        // The first block also held 509 b's, but the failed readLine has used them up. atEndOfData
        // therefore has to read from the host itself and meets the fault.
        fs.failOn(Operation::read, fault);
        EXPECT_EQ(raised([&] { files.atEndOfData(1); }), number);
        EXPECT_TRUE(files.isOpen(1));
        // 93 of the 605 bytes lie in the second block, so data remains once the read succeeds.
        EXPECT_FALSE(files.atEndOfData(1));
    }
}

TEST(Failures, FullMediumKeepsWhatWasWrittenAndRemovesTheEntry) {
    // At a write-out during writeLine.
    FakeFileSystem fs;
    FileTable files(fs);
    files.openForWriting(2, "OUTPUT.SCA");
    // Each line takes 100 bytes, so the sixth sends out the first block and leaves room for 188
    // bytes. The eleventh sends the second block, of which just those 188 fit: 512 and 188 make
    // the 700 found below.
    fs.limitSpace(700);
    const std::string line(98, 'x');  // 100 bytes with CR LF
    int failedAt = 0;
    for (int i = 1; i <= 20 && failedAt == 0; ++i) {
        if (raised([&] { files.writeLine(2, line); }) == 61) failedAt = i;
    }
    EXPECT_EQ(failedAt, 11);  // the second write-out, at 1,024 bytes
    // A full medium takes the entry out of the table and closes the handle, so the closeAll
    // further down has nothing left to write.
    EXPECT_FALSE(files.isOpen(2));
    EXPECT_EQ(fs.openHandles(), 0);
    EXPECT_EQ(fs.content("/work/OUTPUT.SCA").size(), 700u);
    EXPECT_EQ(fs.content("/work/OUTPUT.SCA").substr(0, 100), line + "\r\n");
    files.closeAll();
    EXPECT_EQ(fs.content("/work/OUTPUT.SCA").size(), 700u);

    // At closing, reported as an error rather than a short write.
    FakeFileSystem fs2;
    FileTable files2(fs2);
    files2.openForWriting(2, "OUTPUT.SCA");
    files2.writeLine(2, "abc");
    fs2.failOn(Operation::write, FileFault::fullMedium);
    EXPECT_EQ(raised([&] { files2.closeAll(); }), 61);
    EXPECT_EQ(files2.openCount(), 0);
    EXPECT_EQ(fs2.openHandles(), 0);
}

// Unlike a full medium, these faults leave the number open, and later lines can still be written.
TEST(Failures, WriteFailureKeepsTheFileOpenAndDropsThatBlock) {
    for (auto [fault, number] : {std::pair{FileFault::ioError, 75}, {FileFault::sharingConflict, 70},
                                  {FileFault::writeProtected, 70}, {FileFault::notReady, 71},
                                  {FileFault::writeFault, 25}}) {
        SCOPED_TRACE(number);
        FakeFileSystem fs;
        FileTable files(fs);
        files.openForWriting(2, "OUTPUT.SCA");
        fs.failOn(Operation::write, fault);
        // 510 bytes and CR LF fill the block, so the write-out, and with it the fault, falls
        // inside this call.
        EXPECT_EQ(raised([&] { files.writeLine(2, std::string(510, 'a')); }), number);
        EXPECT_TRUE(files.isOpen(2));
        files.writeLine(2, "b");
        files.closeAll();
        // The block that failed is not tried again at closing; only what came after it reaches the
        // file.
        EXPECT_EQ(fs.content("/work/OUTPUT.SCA"), "b\r\n");
    }
}

TEST(Failures, CloseAllRemovesTheFailingFileAndLeavesTheRest) {
    FakeFileSystem fs;
    fs.addFile("/work/SRC.SCM", "A\r\n");
    FileTable files(fs);
    files.openForReading(1, "SRC.SCM");
    files.openForWriting(2, "OUT2.SCA");
    files.openForWriting(3, "OUT3.SCA");
    files.writeLine(2, "two");
    files.writeLine(3, "three");
    fs.failOn(Operation::write, FileFault::ioError);
    // Files are closed in the order of their numbers and the first failure stops the round: 1 is
    // closed, 2 fails at its write and is removed, 3 is not reached. A further closeAll goes on
    // from there.
    EXPECT_EQ(raised([&] { files.closeAll(); }), 75);
    EXPECT_FALSE(files.isOpen(1));
    EXPECT_FALSE(files.isOpen(2));
    EXPECT_TRUE(files.isOpen(3));
    fs.failOn(Operation::close, FileFault::sharingConflict);
    EXPECT_EQ(raised([&] { files.closeAll(); }), 70);
    // A failure of the close itself also removes the entry and frees the handle.
    EXPECT_EQ(files.openCount(), 0);
    EXPECT_EQ(fs.openHandles(), 0);
    EXPECT_EQ(fs.content("/work/OUT3.SCA"), "three\r\n");  // written before its close failed
}

// This is how a run on an empty source ends: the first readLine gives 62, no line is written, and
// closing still replaces the old output with an empty file.
TEST(Failures, NeverWrittenOutputIsCutAtClosing) {
    FakeFileSystem fs;
    fs.addFile("/work/OUTPUT.SCA", "old content\r\n");
    fs.addFile("/work/SRC.SCM", "");
    FileTable files(fs);
    files.openForReading(1, "SRC.SCM");
    files.openForWriting(2, "OUTPUT.SCA");
    EXPECT_EQ(raised([&] { tolmar::testing::readLine(files, 1); }), 62);
    files.closeAll();
    EXPECT_EQ(fs.content("/work/OUTPUT.SCA"), "");
}

}  // namespace
}  // namespace tolmar::textfile
