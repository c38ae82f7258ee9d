#pragma once

// The one table from host faults to the error numbers of the text file layer.

#include "common/run_error.h"
#include "host/file_system.h"

namespace tolmar::textfile {

// The operation during which the host failed; the same fault can mean a
// different error in each (a missing file is 53 on reading, a refusal is 67
// on writing).
enum class FileOperation { openRead, openWrite, create, read, write, close };

int errorNumber(host::FileFault fault, FileOperation operation);

// Raises the host failure as the RunError its number gives.
[[noreturn]] void raiseFileError(const host::FileError& error, FileOperation operation, Site site);

// What call gives; a host failure it raises becomes the run's error for
// operation.
template <typename Call>
auto callHost(FileOperation operation, Site site, Call call) -> decltype(call()) {
    try {
        return call();
    } catch (const host::FileError& error) {
        raiseFileError(error, operation, site);
    }
}

}  // namespace tolmar::textfile
