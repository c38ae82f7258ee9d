// Microbenchmarks of the line layer and the rewriting rules, per byte of a
// generated scenery source (see gen_scenery.py). The host file system is held
// in memory, so the figures are the cost of the program's own work on top of
// the block reads and writes that the real run adds.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "conversion/line_rules.h"
#include "memory_file_system.h"
#include "textfile/file_table.h"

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
        lines.push_back(files.readLine(1));
    } while (!files.atEndOfData(1));
    files.closeAll();
    return lines;
}

void readLineBench(benchmark::State& state) {
    MemoryFileSystem fileSystem;
    fileSystem.addFile(sourceName, sourceBytes());
    FileTable files(fileSystem);
    std::size_t lines = 0;
    for (auto _ : state) {
        files.openForReading(1, sourceName);
        do {
            TextLine line = files.readLine(1);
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
    for (auto _ : state) {
        files.openForWriting(2, outputName);
        for (const TextLine& line : lines) tolmar::conversion::convertLine(files, 2, line);
        files.closeAll();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sourceBytes().size()));
    state.counters["written"] = static_cast<double>(fileSystem.bytesWritten()) / static_cast<double>(state.iterations());
}
BENCHMARK(convertLineBench)->Name("convertLine")->Unit(benchmark::kMillisecond);

// The loop of the run: readLine, convertLine and atEndOfData, line by line.
void conversionLoopBench(benchmark::State& state) {
    MemoryFileSystem fileSystem;
    fileSystem.addFile(sourceName, sourceBytes());
    FileTable files(fileSystem);
    for (auto _ : state) {
        files.openForReading(1, sourceName);
        files.openForWriting(2, outputName);
        do {
            tolmar::conversion::convertLine(files, 2, files.readLine(1));
        } while (!files.atEndOfData(1));
        files.closeAll();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sourceBytes().size()));
}
BENCHMARK(conversionLoopBench)->Name("readLine+convertLine")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
