// Microbenchmarks of the line layer and the rewriting rules, per byte of a
// generated scenery source (see gen_scenery.py). Most hold the host file
// system in memory, so the figures are the cost of the program's own work on
// top of the block reads and writes; the two "posix" ones run on real files
// in a temporary folder, the whole loop against a plain copy in 512-byte
// blocks, which is the floor.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/vector_lanes.h"
#include "conversion/convert_source.h"
#include "conversion/line_rules.h"
#include "conversion/block_marking.h"
#include "host/posix/posix_file_system.h"
#include "memory_file_system.h"
#include "support/reference_loop.h"
#include "textfile/file_table.h"
#include "textfile/line_end_scan.h"
#include "support/read_line.h"

namespace {

using tolmar::TextLine;
using tolmar::bench::MemoryFileSystem;
using tolmar::textfile::FileTable;

const TextLine sourceName = "SOURCE.SCM";
const TextLine outputName = "OUTPUT.SCA";

const std::string& sourceBytes() {
    static const std::string bytes = [] {
        std::ifstream in(TOLMAR_BENCH_SOURCE, std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (content.empty()) {
            std::fprintf(stderr, "cannot read %s\n", TOLMAR_BENCH_SOURCE);
            std::exit(1);
        }
        return content;
    }();
    return bytes;
}

std::vector<TextLine> readAllLines(FileTable& files) {
    std::vector<TextLine> lines;
    files.openForReading(1, sourceName);
    do {
        lines.push_back(tolmar::testing::readLine(files, 1));
    } while (!files.atEndOfData(1));
    files.closeAll();
    return lines;
}

void readLineBench(benchmark::State& state) {
    MemoryFileSystem fileSystem;
    fileSystem.addFile(sourceName, sourceBytes());
    FileTable files(fileSystem);
    std::size_t lines = 0;
    TextLine line;
    for (auto _ : state) {
        files.openForReading(1, sourceName);
        do {
            files.readLine(1, line);
            benchmark::DoNotOptimize(line.data());
            ++lines;
        } while (!files.atEndOfData(1));
        files.closeAll();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sourceBytes().size()));
    state.counters["lines"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(readLineBench)->Name("readLine")->Unit(benchmark::kMillisecond);

// The lines are read once beforehand; each round converts all of them into
// the output file, so writeLine's buffering is part of the figure.
void convertLineBench(benchmark::State& state) {
    MemoryFileSystem fileSystem;
    fileSystem.addFile(sourceName, sourceBytes());
    FileTable files(fileSystem);
    const std::vector<TextLine> lines = readAllLines(files);
    TextLine rewritten;
    for (auto _ : state) {
        files.openForWriting(2, outputName);
        for (const TextLine& line : lines) tolmar::conversion::convertLine(files, 2, line, rewritten);
        files.closeAll();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sourceBytes().size()));
    state.counters["written"] = static_cast<double>(fileSystem.bytesWritten()) / static_cast<double>(state.iterations());
}
BENCHMARK(convertLineBench)->Name("convertLine")->Unit(benchmark::kMillisecond);

// The loop of the run: the lines of each block taken where they stand,
// only the rare others read and converted one by one.
void convertSource(FileTable& files) {
    files.openForReading(1, sourceName);
    files.openForWriting(2, outputName);
    TextLine line;
    TextLine rewritten;
    tolmar::conversion::convertSource(files, 1, 2, line, rewritten);
    files.closeAll();
}

void conversionLoopBench(benchmark::State& state) {
    MemoryFileSystem fileSystem;
    fileSystem.addFile(sourceName, sourceBytes());
    FileTable files(fileSystem);
    for (auto _ : state) {
        convertSource(files);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sourceBytes().size()));
}
BENCHMARK(conversionLoopBench)->Name("the run's loop")->Unit(benchmark::kMillisecond);

// The plain loop it is checked against: readLine, convertLine, atEndOfData
// for every line.
void lineByLineBench(benchmark::State& state) {
    MemoryFileSystem fileSystem;
    fileSystem.addFile(sourceName, sourceBytes());
    FileTable files(fileSystem);
    for (auto _ : state) {
        files.openForReading(1, sourceName);
        files.openForWriting(2, outputName);
        tolmar::testing::convertSourceLineByLine(files, 1, 2);
        files.closeAll();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sourceBytes().size()));
}
BENCHMARK(lineByLineBench)->Name("line by line")->Unit(benchmark::kMillisecond);

// A temporary folder holding the source, made the working directory for as
// long as it lives, as tolmar runs in the folder of the source.
class TemporaryFolder {
public:
    TemporaryFolder() {
        namespace fs = std::filesystem;
        previous_ = fs::current_path();
        path_ = fs::temp_directory_path() / ("tolmar-bench-" + std::to_string(std::random_device{}()));
        fs::create_directory(path_);
        std::ofstream(path_ / sourceName, std::ios::binary) << sourceBytes();
        fs::current_path(path_);
    }
    ~TemporaryFolder() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

void posixConversionLoopBench(benchmark::State& state) {
    TemporaryFolder folder;
    tolmar::host::PosixFileSystem fileSystem;
    FileTable files(fileSystem);
    for (auto _ : state) {
        convertSource(files);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sourceBytes().size()));
}
BENCHMARK(posixConversionLoopBench)->Name("posix/the run's loop")->Unit(benchmark::kMillisecond);

// The floor: the source copied in 512-byte blocks through the same host layer.
void posixBlockCopyBench(benchmark::State& state) {
    TemporaryFolder folder;
    tolmar::host::PosixFileSystem fileSystem;
    const std::string source = (std::filesystem::current_path() / sourceName).string();
    const std::string output = (std::filesystem::current_path() / "COPY.OUT").string();
    if (const auto created = fileSystem.create(output)) fileSystem.close(created->handle);
    std::array<std::uint8_t, 512> block{};
    for (auto _ : state) {
        const tolmar::host::OpenedFile in = fileSystem.openRead(source);
        const tolmar::host::OpenedFile out = fileSystem.openWrite(output);
        fileSystem.truncate(out.handle);
        while (const std::size_t got = fileSystem.read(in.handle, block.data(), block.size()))
            fileSystem.write(out.handle, block.data(), got);
        fileSystem.close(in.handle);
        fileSystem.close(out.handle);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sourceBytes().size()));
}
BENCHMARK(posixBlockCopyBench)->Name("posix/copy in 512-byte blocks")->Unit(benchmark::kMillisecond);

}  // namespace

// The marking of each 512-byte block on its own, in each width, over the
// whole source held in memory.
using Marking = void (*)(const std::uint8_t*, std::size_t, tolmar::conversion::BlockMarks&);

bool widthAvailable(benchmark::State& state, bool wide) {
    if (wide && !tolmar::wideLanesAvailable()) {
        state.SkipWithError("this CPU has no AVX2");
        return false;
    }
    return true;
}

// Each block's keyword starts marked as the run marks them.
void markingBench(benchmark::State& state, Marking mark, bool wide) {
    if (!widthAvailable(state, wide)) return;
    // The marking reads a byte past a whole block.
    std::vector<std::uint8_t> padded(sourceBytes().begin(), sourceBytes().end());
    const std::size_t size = padded.size();
    padded.resize(size + tolmar::conversion::BlockMarks::scanReach);
    tolmar::conversion::BlockMarks marks;
    std::size_t places = 0;
    for (auto _ : state) {
        for (std::size_t at = 0; at < size; at += 512) {
            mark(padded.data() + at, std::min<std::size_t>(512, size - at), marks);
            benchmark::DoNotOptimize(marks);
            places += marks.count;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["places"] = static_cast<double>(places) / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(markingBench, 16, tolmar::conversion::markBlock16, false)->Name("markBlock/16")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(markingBench, 32, tolmar::conversion::markBlock32, true)->Name("markBlock/32")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
