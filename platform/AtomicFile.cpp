#include "platform/AtomicFile.h"

#include "platform/Exception.h"
#include "platform/PathParts.h"
#include "platform/SystemError.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Temporary files are named .ponyaran-PID-N.tmp: the process that made them
// and a number of its own.
constexpr std::string_view kPrefix = ".ponyaran-";
constexpr std::string_view kSuffix = ".tmp";

std::atomic<unsigned> nextSerial{0};

std::string TemporaryName(const std::string& folder)
{
    return folder + "/" + std::string(kPrefix) + std::to_string(::getpid()) + "-" + std::to_string(nextSerial++) +
           std::string(kSuffix);
}

// The process that made the temporary file `name`; 0 when `name` is not the
// name of one.
pid_t OwnerOf(std::string_view name)
{
    if (name.size() <= kPrefix.size() + kSuffix.size() || name.substr(0, kPrefix.size()) != kPrefix ||
        name.substr(name.size() - kSuffix.size()) != kSuffix)
        return 0;
    name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size() || dash > 9)
        return 0;
    pid_t pid = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i == dash)
            continue;
        if (name[i] < '0' || name[i] > '9')
            return 0;
        if (i < dash)
            pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

// Sweeps each folder once in the life of the process: when it first writes
// there.
void SweepOnce(const std::string& folder)
{
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!swept.insert(folder).second)
            return;
    }
    RemoveStaleTemporaryFiles(folder);
}

// Writes all of the bytes; false with errno set when it cannot.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size)
{
    std::size_t written = 0;
    while (written < size) {
        const ssize_t put = ::write(fd, data + written, size - written);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<std::size_t>(put);
    }
    return true;
}

// File systems without unnamed files answer O_TMPFILE with one of these
// (kernels that predate it take it for O_DIRECTORY and say EISDIR).
bool NoUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

}  // namespace

void WriteFileAtomically(const std::string& path, const std::uint8_t* data, std::size_t size, TemporaryFile temporary)
{
    auto fail = [&path](const std::string& reason) { return Exception(path + ": cannot write the file: " + reason); };

    // The name itself is replaced, whatever stands there: a symbolic link is
    // never followed (in a shared folder another user may have planted it).
    // An existing file of this user keeps its permission bits, and a file is
    // not replaced when it may not be written.
    struct stat target {};
    bool looked = false;
    bool exists = false;
    bool replacesFile = false;
    // Looks once; a second call is no call.
    const auto lookAtTarget = [&] {
        if (looked)
            return;
        looked = true;
        exists = ::lstat(path.c_str(), &target) == 0;
        if (exists && S_ISDIR(target.st_mode))
            throw fail(SystemReason(EISDIR) + " (a folder of that name is in the way)");
        replacesFile = exists && S_ISREG(target.st_mode);
        if (replacesFile && ::access(path.c_str(), W_OK) != 0)
            throw fail(SystemReason(errno));
    };
    // The name is looked at first, unless the last file this thread wrote
    // took a free name (the frames of a new series do, one after another):
    // an unnamed file then tries the name at once, and what stands there is
    // looked at only when the name turns out to be taken. Either way every
    // name gets the same checks before anything replaces it.
    static thread_local bool lastNameWasFree = false;
    if (temporary != TemporaryFile::Unnamed || !lastNameWasFree)
        lookAtTarget();

    // The temporary file lives in the target's folder, so that the rename that
    // puts it in place never crosses file systems.
    const std::string folder = FolderOf(path);
    SweepOnce(folder);
    auto folderFault = [&](int error) {
        if (error == EACCES || error == EPERM || error == EROFS)
            return fail("the folder " + folder +
                        " cannot be written (the new file is made there first): " + SystemReason(error));
        return fail(SystemReason(error));
    };

    int fd = -1;
    std::string temp;  // empty while the file has no name
    // An unnamed file can take a free name in one link; one that replaces
    // something needs a temporary name for the rename anyway, so it is made
    // with that name (a link through /proc/self/fd fewer).
    if (temporary == TemporaryFile::Unnamed && !exists) {
        fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && !NoUnnamedFiles(errno)) {
            // A fault of the name itself is told before one of its folder.
            const int error = errno;
            lookAtTarget();
            throw folderFault(error);
        }
    }
    if (fd < 0) {
        lookAtTarget();
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temp = TemporaryName(folder);
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0)
            throw folderFault(errno);
    }
    // Held while the file is ours: a sweep of another process that cannot
    // tell whether this one runs (another PID namespace) leaves it alone.
    // An unnamed file takes it once it gets a temporary name.
    if (!temp.empty())
        ::flock(fd, LOCK_EX | LOCK_NB);

    auto abandon = [&](int error) {
        ::close(fd);
        if (!temp.empty())
            ::unlink(temp.c_str());
        return fail(SystemReason(error));
    };
    // A name not looked at yet, looked at with the file open: a name that
    // refuses the write closes it (an unnamed file vanishes with it).
    const auto lookAtTargetHolding = [&] {
        try {
            lookAtTarget();
        } catch (...) {
            ::close(fd);
            throw;
        }
    };
    if (!WriteAll(fd, data, size)) {
        // What stands at the name is told before a fault of the write, as
        // when it is looked at first.
        const int error = errno;
        lookAtTargetHolding();
        throw abandon(error);
    }
    // Only the permission bits, and only of a file of this user: a file that
    // another user planted in a shared folder lends nothing (a set-user-ID
    // bit least of all); its replacement gets the default mode.
    const auto keepMode = [&] {
        if (replacesFile && target.st_uid == ::geteuid() && ::fchmod(fd, target.st_mode & 0777) != 0)
            throw abandon(errno);
    };
    keepMode();

    if (temp.empty()) {
        // Complete. Where the target's name is free the unnamed file takes it
        // at once; a link cannot replace a name, so otherwise (or when the
        // name was taken meanwhile) it gets a temporary name, which the rename
        // below moves onto the target.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        int error = 0;
        if (!exists) {
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                lastNameWasFree = true;
                if (::close(fd) != 0) {
                    // The data may not all have reached the file: take the name back.
                    error = errno;
                    ::unlink(path.c_str());
                    throw fail(SystemReason(error));
                }
                return;
            }
            error = errno;
        }
        lastNameWasFree = false;
        if (!looked && error == EEXIST) {
            // The name is taken: it gets the checks it would have had first.
            lookAtTargetHolding();
            keepMode();
        }
        const bool taken = error == 0 || error == EEXIST;
        if (taken)
            ::flock(fd, LOCK_EX | LOCK_NB);
        for (int attempt = 0; taken && attempt < 100 && temp.empty(); ++attempt) {
            std::string name = TemporaryName(folder);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                temp = std::move(name);
            else if ((error = errno) != EEXIST)
                break;
        }
        if (temp.empty()) {
            ::close(fd);
            // Without /proc the file cannot be named: write a named one.
            if (error == ENOENT || error == EPERM || error == EACCES)
                return WriteFileAtomically(path, data, size, TemporaryFile::Named);
            throw fail(SystemReason(error));
        }
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw fail(SystemReason(error));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw fail(SystemReason(error));
    }
}

void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    WriteFileAtomically(path, bytes.data(), bytes.size());
}

int RemoveStaleTemporaryFiles(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    const int dirFd = ::dirfd(dir);
    const uid_t me = ::geteuid();
    const pid_t self = ::getpid();
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = OwnerOf(entry->d_name);
        // Only files of processes that are gone: one that runs (or belongs to
        // another user, EPERM) may still be writing its file.
        if (owner <= 0 || owner == self || ::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == me;
        if (ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

namespace {

// Flushes the file system that holds `fd`; syncfs also reports whether any
// of its writes failed. Systems without it (the page's in-memory files) flush
// the folder alone.
int SyncFileSystemOf(int fd)
{
#if defined(__linux__)
    return ::syncfs(fd);
#else
    return ::fsync(fd);
#endif
}

}  // namespace

void MakeDurable(const std::vector<std::string>& paths)
{
    std::set<std::string> folders;
    std::set<dev_t> synced;
    for (const std::string& path : paths) {
        const std::string folder = FolderOf(path);
        if (!folders.insert(folder).second)
            continue;
        auto fail = [&folder](int error) {
            return Exception(folder + ": cannot make the written files durable: " + SystemReason(error));
        };
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            throw fail(errno);
        struct stat st {};
        int error = 0;
        if (::fstat(fd, &st) != 0 || (synced.insert(st.st_dev).second && SyncFileSystemOf(fd) != 0))
            error = errno;
        ::close(fd);
        if (error != 0)
            throw fail(error);
    }
}
