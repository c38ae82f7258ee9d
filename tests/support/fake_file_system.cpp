/*
 * Keeps a whole file system in memory: a sorted map from full path to node, and a table of open
 * handles that point to the same nodes. Paths are resolved against the map, opening gives a handle
 * with its own position, and reads and writes go through the handle to the node's bytes. Most host
 * calls pass maybeFail first, which records them, runs a waiting action and throws an armed fault.
 * Since names and handles share nodes, a node outlives the removal of its name while something
 * still holds it.
 */
#include "support/fake_file_system.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "host/posix/dos_path_posix.h"

namespace tolmar::testing {

using host::FileError;
using host::FileFault;

namespace {

// "/work/A" gives "/work" and "/work" gives "/", so going up from a full path always ends at the
// root.
std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string childPath(const std::string& directory, const std::string& name) {
    return directory == "/" ? "/" + name : directory + "/" + name;
}

}  // namespace

FakeFileSystem::FakeFileSystem(std::string workingDirectory)
    : workingDirectory_(std::move(workingDirectory)), workingComponents_(host::hostComponents(workingDirectory_)) {
    // The root has to be there first: addDirectory works its way up until it meets a directory
    // that exists. The nodes of the standard streams get no path, so neither exists() nor paths()
    // shows them.
    nodes_["/"] = makeNode();
    nodes_["/"]->directory = true;
    addDirectory(workingDirectory_);
    standardInput_ = makeNode();
    standardOutput_ = makeNode();
}

std::shared_ptr<FakeFileSystem::Node> FakeFileSystem::makeNode() {
    auto node = std::make_shared<Node>();
    // The number is never given twice, so two names have the same identity only when they share a
    // node.
    node->inode = nextInode_++;
    return node;
}

void FakeFileSystem::addDirectory(const std::string& path) {
    // Whatever already stands at the path is left as it is.
    if (path == "/" || nodes_.count(path) != 0) return;
    addDirectory(parentOf(path));
    auto node = makeNode();
    node->directory = true;
    nodes_[path] = node;
}

void FakeFileSystem::addFile(const std::string& path, const std::string& content) {
    addDirectory(parentOf(path));
    auto node = makeNode();
    node->content = content;
    // A file already at the path is replaced by a new node with a new inode; handles and links to
    // the old one keep the old content.
    nodes_[path] = node;
}

void FakeFileSystem::addCharacterDevice(const std::string& path, const std::string& input) {
    addDirectory(parentOf(path));
    auto node = makeNode();
    node->characterDevice = true;
    node->input = input;
    nodes_[path] = node;
}

void FakeFileSystem::addLink(const std::string& existing, const std::string& path) {
    addDirectory(parentOf(path));
    // Both names hold one node, so content, lock and identity are shared. at() throws when
    // existing names nothing.
    nodes_[path] = nodes_.at(existing);
}

void FakeFileSystem::forgetRuns() {
    // Files, open handles and the counters for inodes and handles stay; only what was armed or
    // recorded goes.
    injections_.clear();
    pending_.clear();
    space_.reset();
    readSizes_.clear();
    writeSizes_.clear();
    calls_.clear();
}

bool FakeFileSystem::exists(const std::string& path) const {
    return nodes_.count(path) != 0;
}

std::string FakeFileSystem::content(const std::string& path) const {
    // For a character device this is what was written to it; what it gives to readers is kept
    // apart in input.
    return nodes_.at(path)->content;
}

std::vector<std::string> FakeFileSystem::paths() const {
    std::vector<std::string> result;
    for (const auto& [path, node] : nodes_) {
        if (!node->directory) result.push_back(path);
    }
    return result;
}

void FakeFileSystem::failOn(Operation operation, FileFault fault, int skip) {
    injections_.push_back({operation, fault, skip});
}

void FakeFileSystem::beforeNext(Operation operation, std::function<void()> action) {
    pending_.push_back({operation, std::move(action)});
}

void FakeFileSystem::maybeFail(Operation operation) {
    // Recorded before anything can throw, so a call that fails is in the list too.
    calls_.push_back(operation);
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->first != operation) continue;
        // Taken out of the list before it runs, so the action may itself call the file system or
        // queue another action. Only one runs for each call; a second for the same operation waits
        // for the next.
        const std::function<void()> action = std::move(it->second);
        pending_.erase(it);
        action();
        break;
    }
    for (auto it = injections_.begin(); it != injections_.end(); ++it) {
        if (it->operation != operation) continue;
        // A fault that throws ends the walk, so those armed behind it do not count that call. With
        // skips 0 and 1 armed for read, the first read fails, the second passes and the third
        // fails.
        if (it->skip-- > 0) continue;
        const FileFault fault = it->fault;
        injections_.erase(it);
        throw FileError(fault);
    }
}

std::shared_ptr<FakeFileSystem::Node> FakeFileSystem::nodeAt(const std::string& path) const {
    auto it = nodes_.find(path);
    return it == nodes_.end() ? nullptr : it->second;
}

// The components of a full path below the root, kept for the last few
// paths asked: a rig that serves run after run asks for the same names
// every time. They depend on nothing but the path and the working
// directory, which stays.
const std::vector<std::string>& FakeFileSystem::componentsOf(std::string_view fullPath) {
    const auto known = components_.find(fullPath);
    if (known != components_.end()) return known->second;
    // Clearing ends the references handed out earlier, so a result may be used only until the next
    // call.
    if (components_.size() >= 16) components_.clear();
    return components_.emplace(std::string(fullPath), host::componentsBelowRoot(fullPath, workingDirectory_))
        .first->second;
}

// The names in a directory, in byte order: the paths just below it are the
// keys that start with it and a slash and hold no further slash.
std::vector<std::string> FakeFileSystem::entriesOf(const std::string& directory) const {
    const std::string prefix = directory == "/" ? "/" : directory + "/";
    std::vector<std::string> names;
    // Starting behind the prefix leaves out "/" itself when the root is listed. Keys are sorted,
    // so the first one without the prefix ends the walk; below "/work/", "/work/A" gives "A" and
    // "/work/A/B" is passed over.
    for (auto it = nodes_.upper_bound(prefix); it != nodes_.end() && it->first.starts_with(prefix); ++it) {
        const std::string_view name = std::string_view(it->first).substr(prefix.size());
        if (name.find('/') == std::string_view::npos) names.emplace_back(name);
    }
    return names;
}

std::vector<std::string> FakeFileSystem::currentDirectory(char) {
    maybeFail(Operation::currentDirectory);
    return workingComponents_;
}

// Walks down from the root one component at a time, taking the spelling of the entry that matches.
// Only the last name may be missing: the path it would have is then returned with false, while a
// gap further up is pathNotFound.
host::Resolution FakeFileSystem::find(std::string_view fullPath) {
    maybeFail(Operation::find);
    if (host::isNetworkPath(fullPath)) throw FileError(FileFault::pathNotFound);
    const std::vector<std::string>& components = componentsOf(fullPath);
    std::string path = "/";
    for (std::size_t i = 0; i < components.size(); ++i) {
        const bool last = i + 1 == components.size();
        if (!nodeAt(path)->directory) throw FileError(FileFault::pathNotFound);
        // An empty component keeps its slash in the result, as in "/work/", and open() then
        // demands a directory there.
        if (components[i].empty()) return {path == "/" ? "/" : path + "/", true};
        std::optional<std::string> entry = host::pickEntry(components[i], entriesOf(path));
        if (!entry) {
            if (last) return {childPath(path, components[i]), false};
            throw FileError(FileFault::pathNotFound);
        }
        path = childPath(path, *entry);
    }
    return {path, true};
}

std::string FakeFileSystem::absolute(const std::string& hostPath) const {
    if (hostPath.starts_with("/")) return hostPath;
    return childPath(workingDirectory_, hostPath);
}

host::OpenedFile FakeFileSystem::open(const std::string& hostPath) {
    std::string path = absolute(hostPath);
    // A trailing slash changes the error: "/work/A/" is pathNotFound when A is missing or a plain
    // file, where "/work/A" would be notFound or open. A directory is refused with accessDenied
    // either way.
    bool trailing = path.size() > 1 && path.back() == '/';
    if (trailing) path.pop_back();
    auto node = nodeAt(path);
    if (!node) throw FileError(trailing ? FileFault::pathNotFound : FileFault::notFound);
    if (trailing && !node->directory) throw FileError(FileFault::pathNotFound);
    if (node->directory) throw FileError(FileFault::accessDenied);
    return openNode(node);
}

void FakeFileSystem::loseIdentity(const std::string& path) {
    // Seen by later opens and inspections through any name of the node; an identity already handed
    // out does not change.
    if (const auto node = nodeAt(path)) node->identityKnown = false;
}

host::OpenedFile FakeFileSystem::openNode(const std::shared_ptr<Node>& node) {
    const host::FileHandle handle{nextHandle_++};
    // Each opening starts at position 0 with a handle of its own, but works on the shared node, so
    // one handle reads what another wrote.
    handles_[handle] = {node, 0};
    return {handle, {1, node->inode, node->identityKnown}, node->characterDevice};
}

void FakeFileSystem::addSerialPort(int number, const std::string& input) {
    auto node = makeNode();
    node->characterDevice = true;
    node->input = input;
    serialPorts_[number] = node;
}

host::OpenedFile FakeFileSystem::openSerialPort(int number) {
    maybeFail(Operation::openSerialPort);
    const auto port = serialPorts_.find(number);
    if (port == serialPorts_.end()) throw FileError(FileFault::noSuchUnit);
    return openNode(port->second);
}

host::OpenedFile FakeFileSystem::openRead(const std::string& hostPath) {
    maybeFail(Operation::openRead);
    return open(hostPath);
}

host::OpenedFile FakeFileSystem::openWrite(const std::string& hostPath) {
    maybeFail(Operation::openWrite);
    return open(hostPath);
}

std::optional<host::OpenedFile> FakeFileSystem::create(const std::string& hostPath) {
    maybeFail(Operation::create);
    auto parent = nodeAt(parentOf(hostPath));
    if (!parent || !parent->directory) throw FileError(FileFault::pathNotFound);
    // An existing entry is no error here: the empty result tells the caller that nothing was made
    // or opened.
    if (nodeAt(hostPath)) return std::nullopt;
    return openNode(nodes_[hostPath] = makeNode());
}

FakeFileSystem::Open& FakeFileSystem::handle(host::FileHandle handle) {
    auto it = handles_.find(handle);
    // Not a FileError, so a mistaken handle cannot pass for a fault of the host.
    if (it == handles_.end()) throw std::logic_error("fake file system: unknown handle");
    return it->second;
}

std::size_t FakeFileSystem::read(host::FileHandle fileHandle, std::uint8_t* buffer, std::size_t size) {
    Open& open = handle(fileHandle);
    // The size asked for is noted, not the size delivered, and also when the read then fails.
    readSizes_.push_back(size);
    maybeFail(Operation::read);
    const std::string& source = open.node->characterDevice ? open.node->input : open.node->content;
    // The position can lie behind the end once another handle has truncated the file; the
    // subtraction below would then wrap around.
    if (open.position >= source.size()) return 0;
    const std::size_t got = std::min(size, source.size() - open.position);
    std::memcpy(buffer, source.data() + open.position, got);
    open.position += got;
    return got;
}

std::size_t FakeFileSystem::write(host::FileHandle fileHandle, const std::uint8_t* data, std::size_t size) {
    Open& open = handle(fileHandle);
    writeSizes_.push_back(size);
    maybeFail(Operation::write);
    std::size_t put = size;
    // The space is shared by all files and devices. A full medium does not throw but takes less:
    // with 100 bytes left, a write of 512 returns 100 and the next returns 0.
    if (space_) {
        put = std::min(put, *space_);
        *space_ -= put;
    }
    std::string& content = open.node->content;
    if (open.node->characterDevice) {
        content.append(reinterpret_cast<const char*>(data), put);
        return put;
    }
    // Grows but never shrinks: 3 bytes written at position 4 of a 10-byte file replace bytes 4 to
    // 6 and leave the rest.
    if (content.size() < open.position + put) content.resize(open.position + put);
    std::memcpy(content.data() + open.position, data, put);
    open.position += put;
    return put;
}

void FakeFileSystem::truncate(host::FileHandle fileHandle) {
    Open& open = handle(fileHandle);
    maybeFail(Operation::truncate);
    // Empties the file wherever the position was. Only this handle goes back to the start; others
    // keep their positions.
    open.node->content.clear();
    open.position = 0;
}

void FakeFileSystem::lockForWriting(host::FileHandle fileHandle) {
    Open& open = handle(fileHandle);
    maybeFail(Operation::lock);
    // The lock belongs to the handle and sits on the node, so it also holds against openings
    // through a link. Locking again with the same handle is allowed.
    if (open.node->lockedBy && *open.node->lockedBy != fileHandle) throw FileError(FileFault::sharingConflict);
    open.node->lockedBy = fileHandle;
}

void FakeFileSystem::close(host::FileHandle fileHandle) {
    const std::shared_ptr<Node> node = handle(fileHandle).node;
    // Only the owner's close frees the lock; closing another handle on the same file leaves it in
    // place.
    if (node->lockedBy == fileHandle) node->lockedBy.reset();
    handles_.erase(fileHandle);  // released also when the close fails
    maybeFail(Operation::close);
}

void FakeFileSystem::remove(const std::string& path) {
    maybeFail(Operation::remove);
    // Takes away the name only: open handles and other links keep the node and its content.
    if (nodes_.erase(absolute(path)) == 0) throw FileError(FileFault::notFound);
}

host::OpenedFile FakeFileSystem::openStandardStream(host::StandardStream stream) {
    maybeFail(Operation::openStandardStream);
    return openNode(stream == host::StandardStream::input ? standardInput_ : standardOutput_);
}

// Gives the path of name in hostPath's folder, in the spelling of a matching entry if there is
// one, otherwise as given. The folder part is kept as written, so a relative path stays relative.
// It does not pass maybeFail, so it is neither recorded nor made to fail.
std::string FakeFileSystem::pathBeside(const std::string& hostPath, std::string_view name) {
    const std::size_t slash = hostPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : hostPath.substr(0, slash + 1);
    // A bare name is looked up in the working directory, and a slash at 0 means the root, whose
    // path would otherwise come out empty.
    const std::string listed = folder.empty() ? workingDirectory_ : slash == 0 ? "/" : absolute(hostPath.substr(0, slash));
    const std::optional<std::string> found = host::pickEntry(host::upperCaseAscii(name), entriesOf(listed));
    return folder + (found ? *found : std::string(name));
}

host::HostEntry FakeFileSystem::inspect(const std::string& hostPath) {
    maybeFail(Operation::inspect);
    const std::string path = absolute(hostPath);
    const auto node = nodeAt(path);
    if (!node) {
        const auto parent = nodeAt(parentOf(path));
        if (!parent || !parent->directory) throw FileError(FileFault::pathNotFound);
        // A missing name in an existing directory is an answer, the default entry, and not an
        // error.
        return {};
    }
    host::HostEntry entry;
    entry.kind = node->directory ? host::HostEntry::Kind::directory
                 : node->characterDevice ? host::HostEntry::Kind::other
                                         : host::HostEntry::Kind::file;
    entry.identity = {1, node->inode, node->identityKnown};
    return entry;
}

host::OpenedFile FakeFileSystem::createBeside(const std::string& hostPath, std::string& createdPath) {
    maybeFail(Operation::createBeside);
    const std::string path = absolute(hostPath);
    const std::string folder = parentOf(path);
    const auto parent = nodeAt(folder);
    if (!parent || !parent->directory) throw FileError(FileFault::pathNotFound);
    // The counter goes up with each call and is not reset between runs, so names do not repeat:
    // for "/work/A.SCA" and a count of 1 the file is "/work/.A.SCA.1.tmp".
    std::string name = ".";
    name.append(path, path.rfind('/') + 1);
    name.append(".").append(std::to_string(++created_)).append(".tmp");
    createdPath = childPath(folder, name);
    nodes_[createdPath] = makeNode();
    return openNode(nodes_[createdPath]);
}

void FakeFileSystem::replace(const std::string& fromPath, const std::string& toPath) {
    maybeFail(Operation::replace);
    const auto from = nodes_.find(absolute(fromPath));
    if (from == nodes_.end()) throw FileError(FileFault::notFound);
    // The node is held here because erasing the old name drops the map's own pointer to it. A file
    // already at toPath loses that name, while handles open on it go on with the old content.
    const auto node = from->second;
    nodes_.erase(from);
    nodes_[absolute(toPath)] = node;
}

}  // namespace tolmar::testing
