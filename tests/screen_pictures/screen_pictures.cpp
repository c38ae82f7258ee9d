// Pictures of tolmar's screen for the README, made from a real run of the
// built program on the sample source: the 80 x 25 cells at the question,
// with the name typed, and at the end. Each is an SVG of text, one element
// per run of cells, so that a changed screen shows as a changed line.
//
//   tolmar_screen_pictures --write DIR TOLMAR SAMPLE   writes the pictures
//   tolmar_screen_pictures --check DIR TOLMAR SAMPLE   fails where one differs
//
// scripts/screen-pictures.sh makes them in docs/; the test ScreenPictures
// checks them.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/pty_harness.h"

namespace {

namespace fs = std::filesystem;
using tolmar::e2e::PtyHarness;

constexpr int rows = 25;
constexpr int columns = 80;
constexpr int cellWidth = 9;
constexpr int cellHeight = 18;
constexpr std::string_view answer = "seeplatz.scm";

struct Screen {
    std::vector<std::vector<std::string>> cells;  // [row][column], one UTF-8 character each
    std::optional<tolmar::e2e::CursorCell> cursor;  // where an underline cursor is shown
};

std::vector<std::string> characters(std::string_view utf8) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead >= 0xF0) length = 4;
        else if (lead >= 0xE0) length = 3;
        else if (lead >= 0xC0) length = 2;
        out.emplace_back(utf8.substr(i, length));
        i += length;
    }
    return out;
}

Screen take(const PtyHarness& run, bool withCursor) {
    Screen screen;
    for (int row = 1; row <= rows; ++row) screen.cells.push_back(characters(run.rowText(row)));
    if (withCursor && run.cursorVisible()) screen.cursor = run.cursor();
    return screen;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// Light grey on black, as every cell of the screen is written.
std::string svg(const Screen& screen, std::string_view title) {
    std::ostringstream out;
    const int width = columns * cellWidth;
    const int height = rows * cellHeight;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << ' ' << height << "\" font-family=\"DejaVu Sans Mono, Consolas, "
        << "Menlo, monospace\" font-size=\"15\" fill=\"#aaaaaa\" xml:space=\"preserve\">\n"
        << "<title>" << title << "</title>\n"
        << "<rect width=\"" << width << "\" height=\"" << height << "\" fill=\"#000000\"/>\n";
    for (int row = 0; row < rows; ++row) {
        const auto& cells = screen.cells[row];
        // Runs of cells split where two blanks or more stand, each placed at
        // its column and stretched to its cells, whatever the font.
        for (int column = 0; column < static_cast<int>(cells.size());) {
            if (cells[column] == " ") {
                ++column;
                continue;
            }
            int end = column;
            std::string text;
            while (end < static_cast<int>(cells.size()) &&
                   !(cells[end] == " " && (end + 1 == static_cast<int>(cells.size()) || cells[end + 1] == " "))) {
                text += cells[end++];
            }
            out << "<text x=\"" << column * cellWidth << "\" y=\"" << row * cellHeight + 14 << "\" textLength=\""
                << (end - column) * cellWidth << "\" lengthAdjust=\"spacingAndGlyphs\">" << escaped(text)
                << "</text>\n";
            column = end;
        }
    }
    if (screen.cursor) {
        out << "<rect x=\"" << (screen.cursor->column - 1) * cellWidth << "\" y=\""
            << screen.cursor->row * cellHeight - 3 << "\" width=\"" << cellWidth << "\" height=\"2\"/>\n";
    }
    out << "</svg>\n";
    return out.str();
}

std::string fileContent(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

int fail(const std::string& why) {
    std::fprintf(stderr, "tolmar_screen_pictures: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 5 || (std::string_view(argv[1]) != "--write" && std::string_view(argv[1]) != "--check")) {
        return fail("usage: tolmar_screen_pictures --write|--check DIR TOLMAR SAMPLE");
    }
    const bool write = std::string_view(argv[1]) == "--write";
    const fs::path pictures = argv[2];
    const std::string tolmar = fs::absolute(argv[3]).string();
    const fs::path sample = argv[4];

    std::random_device random;
    const fs::path folder = fs::temp_directory_path() / ("tolmar-pictures-" + std::to_string(random()));
    fs::create_directory(folder);
    fs::copy_file(sample, folder / sample.filename());

    std::vector<std::pair<std::string, std::string>> made;
    {
        PtyHarness run(rows, columns);
        run.start(tolmar, {}, folder.string());
        const std::string typed = "Datei ? " + std::string(answer);
        if (!run.waitForText(19, "Datei ? ")) return fail("no question on row 19:\n" + run.screenText());
        run.sendKeys(answer);
        if (!run.waitFor([&] {
                return run.rowText(19).rfind(typed, 0) == 0 &&
                       run.cursor() == tolmar::e2e::CursorCell{19, static_cast<int>(typed.size()) + 1} &&
                       run.cursorVisible();
            })) {
            return fail("the typed name is not shown:\n" + run.screenText());
        }
        made.emplace_back("screen-question.svg",
                          svg(take(run, true), "tolmar at the question, the name of the sample typed"));
        run.sendKeys("\r");
        const auto status = run.waitExit();
        if (!status || *status != 0) return fail("the run on the sample did not end with status 0");
        made.emplace_back("screen-end.svg", svg(take(run, false), "tolmar at the end of the run on the sample"));
    }
    const bool converted = fs::exists(folder / "OUTPUT.SCA");
    fs::remove_all(folder);
    if (!converted) return fail("the run wrote no OUTPUT.SCA");

    int status = 0;
    for (const auto& [name, picture] : made) {
        const fs::path path = pictures / name;
        if (write) {
            std::ofstream(path, std::ios::binary) << picture;
            std::printf("%s\n", path.c_str());
        } else if (fileContent(path) != picture) {
            status = fail(path.string() + " is not the screen of this tolmar; make the pictures again with "
                                          "scripts/screen-pictures.sh. The screen now:\n" + picture);
        }
    }
    return status;
}
