#include "support/differential_sources.h"

namespace tolmar::testing {

std::string plainSource() {
    std::string source;
    for (int i = 0; source.size() < 1100; ++i) {
        const std::string n = std::to_string(i);
        source += "Area( 5 N47:35:0" + n + " E010:40:00 22 )\r\n";
        source += "  Points( 0 -400 " + n + " 400 )\r\n";
        source += (i % 3 == 0 ? "\r\n" : "; Geb\x84ude am See\r\n");
        source += "  Poly( m 0 1 2 3 )\r\n";
    }
    return source;
}

std::string plainBlocksSource() {
    std::string source;
    for (int i = 0; i < 120; ++i) {
        const std::string n = std::to_string(1000000 + i);
        source += std::string(14 - n.size(), '0') + n + "\r\n";
    }
    return source;
}

std::string keywordLinesSource() {
    std::string source;
    for (int i = 0; source.size() < 1100; ++i) {
        const std::string n = std::to_string(i);
        source += i % 2 == 0 ? "  LayerCall( :L" + n + " 8 ) ; x\r\n" : "RefPoint( 7 :R" + n + " 0.5 ) E\r\n";
        source += "Area( " + n + " )\r\n";
    }
    return source;
}

std::vector<DifferentialSource> bytesAtEveryPlace() {
    const std::string base = plainSource();
    // Bytes that end, break or end the data, and texts that make a line one
    // the rules look at (in the spellings that count, the code page 437
    // letters among them), or only nearly.
    const std::vector<std::string> inserts = {
        "\r", "\n", std::string(1, '\0'), "\x1A", "\r\n", "\n\r", std::string("\n\0\r", 3),
        "LayerCall( :L 8 )", "layercall", "L\xA6yerCall", "LA\x98" "ERCALL", "RefPoint( 7 x 0.5 )", "refp\xA7int",
        "REFPOINT E= 1", "La", "Re", "LAYERCAL", "EFPOINT",
    };
    std::vector<DifferentialSource> sources;
    for (std::size_t place = 0; place <= base.size(); ++place) {
        for (const std::string& insert : inserts) {
            std::string source = base;
            source.insert(place, insert);
            sources.push_back({std::move(source), "inserted at " + std::to_string(place) + ": " + insert});
        }
        // The byte replaced, so that line lengths stay and block ends fall
        // where they fell.
        for (const char byte : {'\r', '\n', '\0', '\x1A', 'L', 'r'}) {
            std::string source = base;
            if (place < source.size()) source[place] = byte;
            sources.push_back({std::move(source), "byte " + std::to_string(int(byte)) + " at " + std::to_string(place)});
        }
    }
    // The same bytes in place of each byte of keyword lines: a byte that
    // matters before a keyword in its line, and behind it.
    const std::string keywords = keywordLinesSource();
    for (std::size_t place = 0; place < keywords.size(); ++place) {
        for (const char byte : {'\r', '\n', '\0', '\x1A'}) {
            std::string source = keywords;
            source[place] = byte;
            sources.push_back({std::move(source), "in keyword lines, byte " + std::to_string(int(byte)) + " at " +
                                                      std::to_string(place)});
        }
    }
    return sources;
}

std::vector<DifferentialSource> keywordAndLongLines() {
    std::vector<DifferentialSource> sources;
    std::string keywords;
    for (int i = 0; keywords.size() < 2000; ++i)
        keywords += i % 2 == 0 ? "  LayerCall( :L" + std::to_string(i) + " 8 )\r\n" : "RefPoint( 7 :R 0.5 )\r\n";
    sources.push_back({keywords, "keyword lines"});
    // Both keywords in one line, either first, and one of them twice before the other;
    // one of them twice and not the other.
    sources.push_back({"ab\r\n  LayerCall LayerCall RefPoint( 7 :L 8 )\r\nRefPoint refpoint LAYERCALL( :L 8 )\r\n"
                       "RefPoint( 7 ) LayerCall( :L 8 )\r\nLayerCall( :L 8 ) RefPoint( 7 )\r\ncd\r\n",
                       "both keywords in a line"});
    sources.push_back({"ab\r\nRefPoint( 7 :R 0.5 ) ; RefPoint\r\n  LayerCall( :L 8 ) ; layercall\r\ncd\r\n",
                       "one keyword twice in a line"});
    for (std::size_t length = 500; length <= 1100; ++length)
        sources.push_back({"ab\r\n" + std::string(length, 'x') + "\r\ncd\r\n", "line of " + std::to_string(length)});
    sources.push_back({std::string(40000, 'y') + "\r\n", "a line over the limit"});
    // A line across three block ends, and a byte that matters in a block it
    // passes whole, at either end of one, or in the block where it ends; and
    // the same line ended by the data.
    const std::string longLine = "ab\r\n" + std::string(1600, 'z');
    for (const std::size_t at : {508, 511, 512, 600, 1023, 1024, 1100, 1535, 1536, 1590}) {
        for (const std::string& piece : {std::string("\r\n"), std::string("\n"), std::string("\r"),
                                         std::string(1, '\0'), std::string("\x1A")}) {
            std::string source = longLine + "\r\ncd\r\n";
            source.insert(at, piece);
            sources.push_back({source, "long line, byte " + std::to_string(piece.back()) + " at " + std::to_string(at)});
        }
    }
    sources.push_back({longLine, "long line ended by the data"});
    const std::string plainBlocks = plainBlocksSource();
    sources.push_back({plainBlocks, "plain blocks"});
    sources.push_back({plainBlocks + "LayerCall( :L 8 )\r\n" + plainBlocks, "plain blocks, one keyword line"});
    std::string emptyLines;
    for (int i = 0; i < 1000; ++i) emptyLines += "\r\n";
    sources.push_back({emptyLines, "empty lines"});
    // A CR as the first block's last byte, and what may follow it.
    for (const std::string& line : {std::string(507, 'q'), "RefPoint( 7 x 0.5 )" + std::string(488, ' ')}) {
        for (const std::string& next : std::vector<std::string>{"\n", "\x1A", std::string(1, '\0'), "\r", "x", ""}) {
            sources.push_back({"ab\r\n" + line + "\r" + next + "cd\r\n",
                               "CR at the block's end, then " + std::to_string(next.empty() ? -1 : next[0])});
        }
    }
    // A line with both keywords, or one twice, over the first block's end
    // at every place: either keyword before the end, across it or behind
    // it; and such a line ended by the data at the block's end or just
    // behind it.
    for (const std::string& line : {std::string("  LayerCall( :L 8 ) ; RefPoint x"),
                                    std::string("RefPoint( 7 ) ; l\xA6yerCall REFP\xA7INT"),
                                    std::string("refpoint refpoint ( 7 x 0.5 )")}) {
        for (std::size_t before = 0; before <= line.size() + 2; ++before) {
            const std::string lead = "ab\r\n" + std::string(512 - 4 - 2 - before, 'w') + "\r\n";
            sources.push_back({lead + line + "\r\ncd\r\n", "keywords over the block end, " + std::to_string(before) +
                                                                  " bytes before it: " + line});
            sources.push_back({lead + line, "keywords over the block end, ended by the data, " +
                                                std::to_string(before) + " bytes before it: " + line});
        }
    }
    sources.push_back({"", "empty"});
    sources.push_back({"\x1A" "ab\r\n", "0x1A first"});
    return sources;
}

}  // namespace tolmar::testing
