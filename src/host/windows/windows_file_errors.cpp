/*
 * Sorts Windows error codes into the portable file faults by searching a constant table from top
 * to bottom. The search keeps no state and takes the code as an argument, so a caller has to fetch
 * it before another system call overwrites it. A code without a row is still answered, with the
 * general fault.
 */
#include "host/windows/windows_file_errors.h"

#include <windows.h>

namespace tolmar::host {

namespace {

// Not named in every SDK's headers.
constexpr DWORD errorDiskQuotaExceeded = 1295;

// Many codes may share a fault, but a second row for the same code would never be reached, since
// the first match wins.
struct WindowsErrorRow {
    DWORD code;
    FileFault fault;
};

// Windows still reports the DOS error numbers for the DOS conditions (2 to
// 39); the later codes are the forms the same conditions take on newer
// media, networks and file systems.
constexpr WindowsErrorRow windowsErrorTable[] = {
    {ERROR_FILE_NOT_FOUND, FileFault::notFound},
    {ERROR_PATH_NOT_FOUND, FileFault::pathNotFound},
    {ERROR_DIRECTORY, FileFault::pathNotFound},
    {ERROR_BAD_NETPATH, FileFault::pathNotFound},
    {ERROR_BAD_NET_NAME, FileFault::pathNotFound},
    {ERROR_INVALID_NAME, FileFault::nameRefused},
    {ERROR_BAD_PATHNAME, FileFault::nameRefused},
    {ERROR_FILENAME_EXCED_RANGE, FileFault::nameRefused},
    {ERROR_NOT_ENOUGH_MEMORY, FileFault::outOfMemory},
    {ERROR_OUTOFMEMORY, FileFault::outOfMemory},
    {ERROR_TOO_MANY_OPEN_FILES, FileFault::tooManyOpen},
    {ERROR_ACCESS_DENIED, FileFault::accessDenied},
    {ERROR_NETWORK_ACCESS_DENIED, FileFault::accessDenied},
    {ERROR_SHARING_VIOLATION, FileFault::sharingConflict},
    {ERROR_LOCK_VIOLATION, FileFault::sharingConflict},
    {ERROR_USER_MAPPED_FILE, FileFault::sharingConflict},
    {ERROR_WRITE_PROTECT, FileFault::writeProtected},
    {ERROR_BAD_UNIT, FileFault::noSuchUnit},
    {ERROR_INVALID_DRIVE, FileFault::noSuchUnit},
    {ERROR_DEV_NOT_EXIST, FileFault::noSuchUnit},
    {ERROR_NOT_READY, FileFault::notReady},
    {ERROR_NO_MEDIA_IN_DRIVE, FileFault::notReady},
    {ERROR_NOT_DOS_DISK, FileFault::unknownMedium},
    {ERROR_WRONG_DISK, FileFault::unknownMedium},
    {ERROR_UNRECOGNIZED_MEDIA, FileFault::unknownMedium},
    {ERROR_WRITE_FAULT, FileFault::writeFault},
    {ERROR_READ_FAULT, FileFault::deviceFailure},
    {ERROR_GEN_FAILURE, FileFault::deviceFailure},
    {ERROR_CRC, FileFault::deviceFailure},
    {ERROR_SEEK, FileFault::deviceFailure},
    {ERROR_SECTOR_NOT_FOUND, FileFault::deviceFailure},
    {ERROR_NETNAME_DELETED, FileFault::deviceFailure},
    {ERROR_IO_DEVICE, FileFault::ioError},
    {ERROR_HANDLE_DISK_FULL, FileFault::fullMedium},
    {ERROR_DISK_FULL, FileFault::fullMedium},
    {errorDiskQuotaExceeded, FileFault::fullMedium},
    {ERROR_CANNOT_MAKE, FileFault::directoryFull},
};

}  // namespace

FileFault faultFromWindowsError(unsigned long errorCode) {
    for (const WindowsErrorRow& row : windowsErrorTable) {
        // For example, 1295 gives fullMedium just as ERROR_DISK_FULL does, so
        // WindowsFileSystem::write ends either as a short write once part of the data is stored.
        if (row.code == errorCode) return row.fault;
    }
    // ERROR_SUCCESS has no row either, so a call made without a failure also ends here.
    return FileFault::other;
}

}  // namespace tolmar::host
