/*
 * Turns errno values into FileFault by a linear search of a constant table. Several codes share
 * one fault, so the original errno cannot be recovered from the result.
 */
#include "host/posix/posix_file_errors.h"

#include <cerrno>

namespace tolmar::host {

namespace {

struct ErrnoRow {
    int code;
    FileFault fault;
};

// Which host error is which condition. ENOENT means the file itself; where a
// directory of the path is missing the lookup raises pathNotFound on its own.
constexpr ErrnoRow errnoTable[] = {
    {ENOENT, FileFault::notFound},
    {ENOTDIR, FileFault::pathNotFound},
    {ENAMETOOLONG, FileFault::nameRefused},
    {EILSEQ, FileFault::nameRefused},
    {ELOOP, FileFault::pathNotFound},
    {EMFILE, FileFault::tooManyOpen},
    {ENFILE, FileFault::tooManyOpen},
    {EAGAIN, FileFault::sharingConflict},
    {EWOULDBLOCK, FileFault::sharingConflict},
    {ETXTBSY, FileFault::sharingConflict},
    {EBUSY, FileFault::sharingConflict},
    {EDEADLK, FileFault::sharingConflict},
    {ENOLCK, FileFault::sharingConflict},
    {EACCES, FileFault::accessDenied},
    {EPERM, FileFault::accessDenied},
    {EISDIR, FileFault::accessDenied},
    {EMLINK, FileFault::directoryFull},
    {ENOSPC, FileFault::fullMedium},
    {EDQUOT, FileFault::fullMedium},
    {EFBIG, FileFault::fullMedium},
    {EROFS, FileFault::writeProtected},
#ifdef ENOMEDIUM
    {ENOMEDIUM, FileFault::notReady},
#endif
#ifdef EMEDIUMTYPE
    {EMEDIUMTYPE, FileFault::unknownMedium},
#endif
    {ENXIO, FileFault::noSuchUnit},
    {ENODEV, FileFault::noSuchUnit},
#ifdef EREMOTEIO
    {EREMOTEIO, FileFault::deviceFailure},
#endif
    {EIO, FileFault::ioError},
    {ENOMEM, FileFault::outOfMemory},
};

}  // namespace

FileFault faultFromErrno(int errorCode) {
    // The first matching row wins. On Linux EAGAIN and EWOULDBLOCK are the same number, which a
    // search accepts, while a switch would reject the duplicate case label.
    for (const ErrnoRow& row : errnoTable) {
        if (row.code == errorCode) return row.fault;
    }
    // raiseErrno throws whatever comes back, so a code without a row must still yield a fault.
    return FileFault::other;
}

}  // namespace tolmar::host
