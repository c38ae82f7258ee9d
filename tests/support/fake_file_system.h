#pragma once

// An in-memory host file system for tests, with faults on demand.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/file_system.h"

namespace tolmar::testing {

class FakeFileSystem final : public host::FileSystem {
public:
    enum class Operation {
        currentDirectory,
        find,
        openRead,
        openWrite,
        create,
        openSerialPort,
        read,
        write,
        truncate,
        lock,
        close,
        openStandardStream,
        inspect,
        createBeside,
        replace,
        remove,
    };

    // Drive C: only, the root directory, as on a POSIX host; its current
    // directory is workingDirectory.
    explicit FakeFileSystem(std::string workingDirectory = "/work");

    // Paths are host paths; the directories on the way are made.
    void addDirectory(const std::string& path);
    void addFile(const std::string& path, const std::string& content);
    // A character device: reads give input byte by byte, writes collect in content.
    void addCharacterDevice(const std::string& path, const std::string& input = {});
    void addLink(const std::string& existing, const std::string& path);
    // Serial port number (1 for COM1): a character device giving input.
    void addSerialPort(int number, const std::string& input);

    // The host cannot tell this file's identity (Windows: the call for it fails).
    void loseIdentity(const std::string& path);

    // Takes the file away, as a test sets the disk up (no host call).
    void erase(const std::string& path) { nodes_.erase(path); }
    // What standard input gives, and what went to standard output.
    void setStandardInput(const std::string& input) { standardInput_->content = input; }
    std::string standardOutput() const { return standardOutput_->content; }
    // Forgets the calls made so far, the faults still waiting and the limit
    // of space, so that one file system serves run after run (the fuzz
    // targets keep one for all their inputs).
    void forgetRuns();

    bool exists(const std::string& path) const;
    std::string content(const std::string& path) const;
    std::vector<std::string> paths() const;

    // The (skip + 1)-th call of operation from now on raises fault.
    void failOn(Operation operation, host::FileFault fault, int skip = 0);
    // Another program's doing at the moment the next call of operation is
    // made, before the call looks at anything (a link planted between the
    // look-up and the creation).
    void beforeNext(Operation operation, std::function<void()> action);
    // The medium takes this many more bytes; writes beyond it come up short.
    void limitSpace(std::size_t bytes) { space_ = bytes; }

    int openHandles() const { return static_cast<int>(handles_.size()); }
    const std::vector<std::size_t>& readSizes() const { return readSizes_; }
    const std::vector<std::size_t>& writeSizes() const { return writeSizes_; }
    // Every host call made so far, in order, failed ones included.
    const std::vector<Operation>& calls() const { return calls_; }

    char currentDrive() override { return 'C'; }
    bool hasDrive(char drive) override { return drive == 'C'; }
    std::vector<std::string> currentDirectory(char drive) override;
    host::Resolution find(std::string_view fullPath) override;
    host::OpenedFile openRead(const std::string& hostPath) override;
    host::OpenedFile openWrite(const std::string& hostPath) override;
    std::optional<host::OpenedFile> create(const std::string& hostPath) override;
    host::OpenedFile openSerialPort(int number) override;
    std::size_t read(host::FileHandle handle, std::uint8_t* buffer, std::size_t size) override;
    std::size_t write(host::FileHandle handle, const std::uint8_t* data, std::size_t size) override;
    void truncate(host::FileHandle handle) override;
    // As flock: one handle at a time holds a file, whichever table asks.
    void lockForWriting(host::FileHandle handle) override;
    void close(host::FileHandle handle) override;
    host::OpenedFile openStandardStream(host::StandardStream stream) override;
    // Host paths here are POSIX ones; a relative one starts in the working directory.
    std::string pathBeside(const std::string& hostPath, std::string_view name) override;
    host::HostEntry inspect(const std::string& hostPath) override;
    // ".NAME.<n>.tmp" beside it.
    host::OpenedFile createBeside(const std::string& hostPath, std::string& createdPath) override;
    void replace(const std::string& fromPath, const std::string& toPath) override;
    void remove(const std::string& hostPath) override;

private:
    struct Node {
        bool directory = false;
        bool characterDevice = false;
        std::string content;
        std::string input;
        std::uint64_t inode = 0;
        bool identityKnown = true;
        std::optional<host::FileHandle> lockedBy;
    };
    struct Open {
        std::shared_ptr<Node> node;
        std::size_t position = 0;
    };
    struct Injection {
        Operation operation;
        host::FileFault fault;
        int skip;
    };

    void maybeFail(Operation operation);
    std::shared_ptr<Node> makeNode();
    std::shared_ptr<Node> nodeAt(const std::string& path) const;
    std::vector<std::string> entriesOf(const std::string& directory) const;
    const std::vector<std::string>& componentsOf(std::string_view fullPath);
    host::OpenedFile open(const std::string& hostPath);
    host::OpenedFile openNode(const std::shared_ptr<Node>& node);
    std::string absolute(const std::string& hostPath) const;
    Open& handle(host::FileHandle handle);

    std::string workingDirectory_;
    std::vector<std::string> workingComponents_;
    std::map<std::string, std::vector<std::string>, std::less<>> components_;
    std::map<std::string, std::shared_ptr<Node>> nodes_;
    std::map<int, std::shared_ptr<Node>> serialPorts_;
    std::shared_ptr<Node> standardInput_;
    std::shared_ptr<Node> standardOutput_;
    int created_ = 0;
    std::map<host::FileHandle, Open> handles_;
    std::vector<Injection> injections_;
    std::vector<std::pair<Operation, std::function<void()>>> pending_;
    std::optional<std::size_t> space_;
    std::vector<std::size_t> readSizes_;
    std::vector<std::size_t> writeSizes_;
    std::vector<Operation> calls_;
    std::uintptr_t nextHandle_ = 3;
    std::uint64_t nextInode_ = 1;
};

}  // namespace tolmar::testing
