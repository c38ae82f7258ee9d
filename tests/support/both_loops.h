#pragma once

// The conversion of one source on the fake disk, by the run's loop (plain
// lines copied block to block) or by the plain per-line loop, with what it
// leaves behind: the output, the error raised, and every host call made.
// Two runs of the same source must leave the same.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_file_system.h"
#include "textfile/file_table.h"

namespace tolmar::testing {

enum class Loop { blocks, lineByLine };

struct LoopResult {
    std::string output;
    int error = 0;  // the RunError number, 0 for none
    std::vector<FakeFileSystem::Operation> calls;
    std::vector<std::size_t> readSizes;
    std::vector<std::size_t> writeSizes;

    bool operator==(const LoopResult&) const = default;
};

// A fault met once on the way: the (skip + 1)-th call of operation after
// both files are open fails with fault.
struct LoopFault {
    FakeFileSystem::Operation operation;
    host::FileFault fault;
    int skip = 0;
};

// One fake disk and file table, used for run after run: each run starts
// from the same state, with only the source in the working directory.
class LoopRig {
public:
    LoopRig();
    // space, when given, is how many bytes the medium takes before it is full.
    LoopResult convert(Loop loop, const std::string& source, std::optional<std::size_t> space = std::nullopt,
                       std::optional<LoopFault> fault = std::nullopt);

private:
    FakeFileSystem disk_;
    textfile::FileTable files_;
};

// The same on a rig of its own.
LoopResult convertOnFakeDisk(Loop loop, const std::string& source, std::optional<std::size_t> space = std::nullopt,
                             std::optional<LoopFault> fault = std::nullopt);

}  // namespace tolmar::testing
