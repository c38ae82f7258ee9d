#include "textfile/replaced_output.h"

#include "common/run_error.h"
#include "host/file_system.h"
#include "textfile/file_errors.h"
#include "textfile/file_table.h"

namespace tolmar::textfile {

ReplacedOutput::ReplacedOutput(host::FileSystem& fileSystem, std::string target)
    : fileSystem_(fileSystem), target_(std::move(target)) {}

void ReplacedOutput::open(FileTable& files, int fileNumber, int sourceFile) {
    const Site site = Site::openForWriting;
    const host::HostEntry there =
        callHost(FileOperation::openWrite, site, [&] { return fileSystem_.inspect(target_); });
    if (there.kind == host::HostEntry::Kind::directory) throw RunError(75, site);
    if (there.identity == files.identityOf(sourceFile)) throw RunError(55, site);
    if (there.kind != host::HostEntry::Kind::none) {
        // Held as the dialogue holds its output (a device is shared as ever).
        const host::OpenedFile old =
            callHost(FileOperation::openWrite, site, [&] { return fileSystem_.openWrite(target_); });
        held_ = old.handle;
        if (!old.characterDevice)
            callHost(FileOperation::openWrite, site, [&] { fileSystem_.lockForWriting(old.handle); });
        if (there.kind == host::HostEntry::Kind::other) {
            // Written where it is, under the lock just taken.
            held_.reset();
            files.adoptForWriting(fileNumber, old);
            return;
        }
    }
    std::string created;
    const host::OpenedFile opened =
        callHost(FileOperation::create, site, [&] { return fileSystem_.createBeside(target_, created); });
    created_ = std::move(created);
    files.adoptForWriting(fileNumber, opened);
}

// The old file let go first: Windows renames nothing over an open file.
void ReplacedOutput::release() noexcept {
    if (!held_) return;
    try {
        fileSystem_.close(*held_);
    } catch (...) {
        // Nothing was written through it.
    }
    held_.reset();
}

void ReplacedOutput::commit() {
    release();
    if (created_.empty()) return;
    callHost(FileOperation::close, Site::closeAll, [&] { fileSystem_.replace(created_, target_); });
    created_.clear();
}

void ReplacedOutput::discard() noexcept {
    release();
    if (created_.empty()) return;
    try {
        fileSystem_.remove(created_);
    } catch (...) {
        // Nothing to report it to; the old output is whole either way.
    }
    created_.clear();
}

}  // namespace tolmar::textfile
