/*
 * Checks one errno value at a time for the FileFault that faultFromErrno makes of it. Several
 * codes share a fault, as EACCES, EPERM and EISDIR all give accessDenied, so a fault does not tell
 * which code caused it.
 */
#include "host/posix/posix_file_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tolmar::host {
namespace {

TEST(FaultFromErrno, Table) {
    // EFBIG counts as a full medium like ENOSPC, so a file that reaches its size limit is reported
    // as a full disk is.
    const struct {
        int code;
        FileFault fault;
    } cases[] = {
        {ENOENT, FileFault::notFound},         {ENOTDIR, FileFault::pathNotFound},
        {EMFILE, FileFault::tooManyOpen},      {ENFILE, FileFault::tooManyOpen},
        {EAGAIN, FileFault::sharingConflict},  {ETXTBSY, FileFault::sharingConflict},
        {EBUSY, FileFault::sharingConflict},   {EACCES, FileFault::accessDenied},
        {EPERM, FileFault::accessDenied},      {EISDIR, FileFault::accessDenied},
        {ENOSPC, FileFault::fullMedium},       {EDQUOT, FileFault::fullMedium},
        {EFBIG, FileFault::fullMedium},        {EROFS, FileFault::writeProtected},
        {ENXIO, FileFault::noSuchUnit},        {ENODEV, FileFault::noSuchUnit},
        {EIO, FileFault::ioError},             {EINVAL, FileFault::other},
        {EMLINK, FileFault::directoryFull},    {ENOMEM, FileFault::outOfMemory},
        {ENAMETOOLONG, FileFault::nameRefused}, {EILSEQ, FileFault::nameRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(faultFromErrno(c.code), c.fault);
    }
}

}  // namespace
}  // namespace tolmar::host
