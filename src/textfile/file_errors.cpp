#include "textfile/file_errors.h"

#include <cstddef>
#include <iterator>

namespace tolmar::textfile {

namespace {

using host::FileFault;

struct FaultRow {
    FileFault fault;
    // openRead, openWrite, create, read, write, close
    int numbers[6];
};

// Storage hardware rows give their number in every operation. An I/O error
// while data moves is "the host reports a read or write failure" (75); met
// while opening, it is a device failure (57).
constexpr FaultRow faultTable[] = {
    {FileFault::notFound,        {53, 67, 76, 75, 75, 75}},
    {FileFault::pathNotFound,    {76, 76, 76, 75, 75, 75}},
    {FileFault::tooManyOpen,     {67, 67, 67, 75, 75, 75}},
    {FileFault::sharingConflict, {70, 70, 70, 70, 70, 70}},
    {FileFault::accessDenied,    {75, 75, 75, 75, 75, 75}},
    {FileFault::directoryFull,   {67, 67, 67, 75, 75, 75}},
    {FileFault::fullMedium,      {53, 67, 67, 75, 61, 61}},
    {FileFault::writeProtected,  {70, 70, 70, 70, 70, 70}},
    {FileFault::notReady,        {71, 71, 71, 71, 71, 71}},
    {FileFault::unknownMedium,   {72, 72, 72, 72, 72, 72}},
    {FileFault::writeFault,      {25, 25, 25, 25, 25, 25}},
    {FileFault::noSuchUnit,      {68, 68, 68, 68, 68, 68}},
    {FileFault::deviceFailure,   {57, 57, 57, 57, 57, 57}},
    {FileFault::ioError,         {57, 57, 57, 75, 75, 75}},
    {FileFault::timedOut,        {24, 24, 24, 24, 24, 24}},
    {FileFault::outOfMemory,     { 7,  7,  7, 75, 75, 75}},
    {FileFault::nameRefused,     {64, 64, 64, 75, 75, 75}},
    {FileFault::other,           {53, 67, 67, 75, 75, 75}},
};

// One row per fault, in the order of FileFault, so that a fault is its row.
constexpr bool rowsInOrder() {
    for (std::size_t i = 0; i < std::size(faultTable); ++i)
        if (static_cast<std::size_t>(faultTable[i].fault) != i) return false;
    return std::size(faultTable) == static_cast<std::size_t>(FileFault::other) + 1;
}
static_assert(rowsInOrder());

}  // namespace

int errorNumber(FileFault fault, FileOperation operation) {
    return faultTable[static_cast<std::size_t>(fault)].numbers[static_cast<std::size_t>(operation)];
}

void raiseFileError(const host::FileError& error, FileOperation operation, Site site) {
    throw RunError(errorNumber(error.fault(), operation), site);
}

}  // namespace tolmar::textfile
