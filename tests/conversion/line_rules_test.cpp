#include "conversion/line_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/run_error.h"
#include "conversion/text_operations.h"
#include "support/both_loops.h"
#include "support/fake_file_system.h"
#include "textfile/file_table.h"

namespace tolmar::conversion {
namespace {

using testing::FakeFileSystem;

struct Converted {
    std::optional<int> error;
    std::string output;  // the bytes that reached OUTPUT.SCA
};

Converted convert(const TextLine& line) {
    FakeFileSystem fs;
    textfile::FileTable files(fs);
    files.openForWriting(2, "OUTPUT.SCA");
    Converted result;
    try {
        TextLine rewritten;
        convertLine(files, 2, line, rewritten);
    } catch (const RunError& error) {
        EXPECT_EQ(error.site(), Site::convertLine);
        result.error = error.number();
    }
    files.closeAll();
    result.output = fs.content("/work/OUTPUT.SCA");
    return result;
}

std::string linesOf(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

struct Example {
    const char* read;
    std::vector<std::string> written;
    std::optional<int> error;
};

// The example converted by convertLine, and by the run's loop as a line of
// a source: where the file layer hands it over from inside a block, and
// where it runs across the first block's end.
void expectConverted(const Example& example) {
    SCOPED_TRACE(example.read);
    const Converted result = convert(example.read);
    EXPECT_EQ(result.error, example.error);
    EXPECT_EQ(result.output, linesOf(example.written));
    for (const std::string& before : {std::string("ab\r\n"), std::string(498, 'x') + "\r\n"}) {
        SCOPED_TRACE("behind a line of " + std::to_string(before.size() - 2));
        const testing::LoopResult loop =
            testing::convertOnFakeDisk(testing::Loop::blocks, before + example.read + "\r\n");
        EXPECT_EQ(loop.error, example.error.value_or(0));
        EXPECT_EQ(loop.output, before + linesOf(example.written));
    }
}

TEST(ConvertLine, WorkedExamples) {
    const Example examples[] = {
        {"  LayerCall( x 8 )", {";NeueLayNr ", "  LayerCall( x NewNr )"}, {}},
        {"LayerCall( x 24 )", {";NeueLayNr ", "LayerCall( x  NewNr )"}, {}},
        {"LayerCall( x 8 ) ; RefPoint", {";NeueLayNr ", "LayerCall( x NewNr )"}, {}},
        {"LayerCall( refpoint 24 )", {";NeueLayNr ", "LayerCall( refpoint  NewNr E= 0.0 )"}, {}},
        {"Area( 5 x 8 ) ; layercall", {";NeueLayNr ", "Area( 5 x NewNr )"}, {}},
        {"f(x) LAYERCALL", {";NeueLayNr ", " NewNr )"}, {}},
        {"LayerCall( 24", {}, 5},
        {"ab)c ; LayerCall", {}, 5},
        {"RefPoint( 7 x 0.5 )", {"RefPoint( 7 x 0.5 E= 0.0 )"}, {}},
        {"RefPoint( 7 x 0.5)", {"RefPoint( 7 x 0. E= 0.0 )"}, {}},
        {"RefPoint( 2 x 0.5 e= 12.0 )", {"RefPoint( 2 x 0.5 e= 12.0 )"}, {}},
        {"RefPoint( 2 x 0.5 E=12.0 )", {"RefPoint( 2 x 0.5 E=12.0 E= 0.0 )"}, {}},
        {"refpoint()", {"refpoint E= 0.0 )"}, {}},
        {"RefPoint 2 x 0.5 E= 1", {"RefPoint 2 x 0.5 E= 1"}, {}},
        {"RefPoint 7 x 0.5", {}, 5},
        {"", {""}, {}},
        {")", {")"}, {}},
    };
    for (const Example& example : examples) expectConverted(example);
}

TEST(ConvertLine, KeywordFormsAndBracketPlaces) {
    const Example examples[] = {
        // 0xA6 for A, 0x98 for Y, 0xA7 for O count; other accented letters do not.
        {"L\xA6yerCall(ab)", {";NeueLayNr ", "L\xA6yerCall NewNr )"}, {}},
        {"la\x98" "ercall(ab)", {";NeueLayNr ", "la\x98" "ercall NewNr )"}, {}},
        {"RefP\xA7int(1)", {"RefP\xA7int( E= 0.0 )"}, {}},
        {"L\x84yerCall(ab)", {"L\x84yerCall(ab)"}, {}},
        {"REFP\x94INT(1)", {"REFP\x94INT(1)"}, {}},
        // First ")" as 4th byte, as 2nd byte, as 1st byte.
        {"abc) layercall", {";NeueLayNr ", " NewNr )"}, {}},
        {"a) layercall", {}, 5},
        {") layercall", {}, 5},
        {"a) refpoint", {" E= 0.0 )"}, {}},
        {") refpoint", {}, 5},
        // A mark is present: no bracket needed.
        {"refpoint E= ", {"refpoint E= "}, {}},
    };
    for (const Example& example : examples) expectConverted(example);
}

// A RefPoint line keeps its form only with " E= " or " e= " whole, wherever
// it stands; every near miss is rewritten.
TEST(ConvertLine, EqualsMarksAtEveryPlace) {
    const struct {
        const char* read;
        bool kept;
    } cases[] = {
        {" E= refpoint(1)", true},   {"refpoint(1) E= ", true},  {"refpoint(1) e= ", true},
        {"= E= refpoint(1)", true},  {"refpoint(1)= e= ", true}, {"refpoint(1) E== e= ", true},
        {"E= refpoint(1)", false},   {"refpoint(1) E=", false},  {"refpoint(1) X= ", false},
        {"refpoint(1) E == ", false}, {"refpoint(1)  = ", false}, {"=refpoint(1)==", false},
        {"refpoint(1) \x8E= ", false}, {"refpoint(1)xE= ", false}, {"refpoint(1) E=x e=", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        const std::string read = c.read;
        const std::string rewritten = read.substr(0, read.find(')') - 1) + " E= 0.0 )";
        Converted result = convert(read);
        EXPECT_EQ(result.error, std::nullopt);
        EXPECT_EQ(result.output, linesOf({c.kept ? read : rewritten}));
    }
}

TEST(ConvertLine, ResultLongerThanLimitRaisesFive) {
    // LayerCall: keep 32,760 bytes + 8 = 32,768.
    TextLine layer = "LayerCall" + std::string(32763 - 9, 'x') + ")";
    ASSERT_EQ(search(layer, ")"), 32764u);
    Converted tooLong = convert(layer);
    EXPECT_EQ(tooLong.error, 5);
    EXPECT_EQ(tooLong.output, "");

    // One byte shorter fits exactly.
    TextLine fits = "LayerCall" + std::string(32762 - 9, 'x') + ")";
    Converted exact = convert(fits);
    EXPECT_EQ(exact.error, std::nullopt);
    EXPECT_EQ(exact.output.size(), 13u + 32767u + 2u);

    // LayerCall fits, the RefPoint rule behind it does not: the marker is out already.
    TextLine both = "RefPoint LayerCall" + std::string(32760 - 18, 'x') + ")";
    Converted half = convert(both);
    EXPECT_EQ(half.error, 5);
    EXPECT_EQ(half.output, ";NeueLayNr \r\n");

    // RefPoint alone: keep 32,759 + 9 = 32,768.
    TextLine ref = "RefPoint" + std::string(32760 - 8, 'x') + ")";
    EXPECT_EQ(convert(ref).error, 5);
}

// The one keyword asked for, through the test of both at once; the other
// must not be reported.
bool heldByPair(std::string_view line, std::string_view keyword) {
    const KeywordsHeld held = holdsKeywords(line, ruleKeywords);
    const bool first = keyword == "LAYERCALL";
    EXPECT_FALSE(first ? held.refPoint : held.layerCall) << line;
    return first ? held.layerCall : held.refPoint;
}

// The keyword compare in eight-byte steps against the byte-by-byte one: each
// byte value in each place of each keyword, behind a byte and with one
// after it, so that no step starts at the line's start or ends at its end.
TEST(TextOperations, KeywordCompareAgreesWithTheByteByByteOne) {
    for (const std::string_view keyword : {std::string_view("LAYERCALL"), std::string_view("REFPOINT")}) {
        for (std::size_t place = 0; place < keyword.size(); ++place) {
            for (int value = 0; value < 256; ++value) {
                std::string line(1, 'x');
                line.append(keyword);
                line.push_back('x');
                line[1 + place] = static_cast<char>(value);
                EXPECT_EQ(detail::keywordAt(line, 1, keyword), detail::keywordAtPlain(line, 1, keyword))
                    << keyword << ", byte " << value << " at " << place;
            }
        }
    }
}

// Both keywords in one line, each at every place around the other: the test
// of both at once must report both, and only the one left whole when the
// other is spoilt.
TEST(TextOperations, BothKeywordsFoundTogether) {
    const std::string layer = "LaYerCaLl";
    const std::string ref = "r\xA6" "fP\xA7int";  // 0xA6 is no E: REFPOINT broken
    const std::string refWhole = "rEfP\xA7int";
    for (std::size_t lead = 0; lead <= 17; ++lead) {
        for (std::size_t gap = 0; gap <= 17; ++gap) {
            const std::string pad(lead, '-');
            const std::string between(gap, 't');
            for (const bool layerFirst : {true, false}) {
                const auto join = [&](const std::string& a, const std::string& b) {
                    return layerFirst ? pad + a + between + b : pad + b + between + a;
                };
                const std::string both = join(layer, refWhole);
                KeywordsHeld held = holdsKeywords(both, ruleKeywords);
                EXPECT_TRUE(held.layerCall && held.refPoint) << both;
                const std::string refBroken = join(layer, ref);
                held = holdsKeywords(refBroken, ruleKeywords);
                EXPECT_TRUE(held.layerCall && !held.refPoint) << refBroken;
                std::string layerBroken = both;
                layerBroken[layerBroken.find("LaYer") + 2] = '\x84';
                held = holdsKeywords(layerBroken, ruleKeywords);
                EXPECT_TRUE(!held.layerCall && held.refPoint) << layerBroken;
            }
        }
    }
}

// The keyword test skips ahead; every place a keyword can stand, in every
// line length around the stride, must still be found, and a keyword broken
// anywhere must not. The filler holds the keywords' letters, never two in a row.
TEST(TextOperations, KeywordFoundAtEveryPlace) {
    const std::string filler = "e)l a9r t_o.";
    const struct {
        std::string_view keyword;
        std::vector<std::string> forms;
    } keywords[] = {
        {"LAYERCALL", {"LAYERCALL", "layercall", "l\xA6\x98" "ErCaLl"}},
        {"REFPOINT", {"REFPOINT", "refpoint", "RefP\xA7int"}},
    };
    for (const auto& k : keywords) {
        const Keyword keyword(k.keyword);
        for (const std::string& form : k.forms) {
            for (std::size_t size = 0; size <= 40; ++size) {
                std::string line;
                while (line.size() < size) line += filler;
                line.resize(size);
                EXPECT_FALSE(holdsKeyword(line, keyword)) << line;
                EXPECT_FALSE(heldByPair(line, k.keyword)) << line;
                for (std::size_t start = 0; start + form.size() <= size; ++start) {
                    std::string placed = line;
                    placed.replace(start, form.size(), form);
                    EXPECT_TRUE(holdsKeyword(placed, keyword)) << placed;
                    EXPECT_TRUE(heldByPair(placed, k.keyword)) << placed;
                    for (std::size_t broken = 0; broken < form.size(); ++broken) {
                        std::string spoilt = placed;
                        spoilt[start + broken] = '\x84';
                        EXPECT_FALSE(holdsKeyword(spoilt, keyword)) << spoilt;
                        EXPECT_FALSE(heldByPair(spoilt, k.keyword)) << spoilt;
                    }
                }
                // Cut off by the end of the line.
                if (size + 1 >= form.size() && size > 0) {
                    std::string cut = line;
                    cut.replace(size + 1 - form.size(), form.size() - 1, form.substr(0, form.size() - 1));
                    EXPECT_FALSE(holdsKeyword(cut, keyword)) << cut;
                    EXPECT_FALSE(heldByPair(cut, k.keyword)) << cut;
                }
            }
        }
    }
}

TEST(TextOperations, Search) {
    EXPECT_EQ(search("", ")"), 0u);
    EXPECT_EQ(search("a)b)", ")"), 2u);
    EXPECT_EQ(search("x E=", " E= "), 0u);
    // The sought text's first non-blank byte is hunted for; the places around it still count whole.
    const struct {
        const char* line;
        const char* sought;
        std::size_t position;
    } searches[] = {
        {" E= ", " E= ", 1},      {"E= x E= ", " E= ", 5}, {"xE= E= E= ", " E= ", 4},
        {"a E=", " E= ", 0},      {"E= ", " E= ", 0},      {"x  y", "  ", 2},
        {"x y", "  ", 0},         {"ab", "", 1},           {"1 e= 2 E= 3", " E= ", 7},
        {"1 e= 2 E= 3", " e= ", 2},
    };
    for (const auto& c : searches) EXPECT_EQ(search(c.line, c.sought), c.position) << c.line << "|" << c.sought;
}

}  // namespace
}  // namespace tolmar::conversion
