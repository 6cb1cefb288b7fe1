#include "platform/BaseLock.h"

#include "platform/Exception.h"
#include "platform/PathParts.h"

#include <cerrno>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

#if !defined(__EMSCRIPTEN__)

// The program's own name, for the record that names the holder.
const char* ProgramName()
{
#if defined(__GLIBC__)
    return program_invocation_short_name;
#else
    return "ponyaran";
#endif
}

// A lock file holds one line, "PID PROGRAM\n": the holder's process number
// and program name (printable ASCII, no spaces). Returns "PROGRAM (pid PID)",
// or empty when the file holds anything else.
std::string HolderIn(int fd)
{
    char bytes[80];
    const ssize_t got = ::pread(fd, bytes, sizeof bytes, 0);
    if (got < 4 || static_cast<std::size_t>(got) == sizeof bytes)
        return {};
    const std::string_view line(bytes, static_cast<std::size_t>(got));
    const std::size_t space = line.find(' ');
    if (space == 0 || space == std::string_view::npos || space > 10 || line.back() != '\n' || space + 2 >= line.size())
        return {};
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const char c = line[i];
        if (i < space ? c < '0' || c > '9' : i > space && (c <= ' ' || c > '~'))
            return {};
    }
    const std::string_view pid = line.substr(0, space);
    const std::string_view program = line.substr(space + 1, line.size() - space - 2);
    return std::string(program) + " (pid " + std::string(pid) + ")";
}

// Writes this process's record over the file's bytes; false when it cannot.
// The file is cut to the record only when it was longer. It is never cut to
// nothing first: ext4 writes a file cut to nothing out to the disk when it is
// closed (its guard for files replaced by truncating them), which made the
// lock cost a render more processor time than writing a dozen frames.
bool WriteRecord(int fd)
{
    const std::string record = std::to_string(::getpid()) + " " + ProgramName() + "\n";
    const auto size = static_cast<off_t>(record.size());
    if (::pwrite(fd, record.data(), record.size(), 0) != static_cast<ssize_t>(record.size()))
        return false;
    struct stat written {};
    return ::fstat(fd, &written) == 0 && (written.st_size <= size || ::ftruncate(fd, size) == 0);
}

#endif

}  // namespace

std::string BaseLock::FileOf(const std::string& basePath)
{
    return FolderOf(basePath) + "/." + FileNameOf(basePath) + ".lock";
}

BaseLock::BaseLock(const std::string& basePath, const Busy& busy) : path_(FileOf(basePath))
{
#if !defined(__EMSCRIPTEN__)
    bool told = false;
    for (;;) {
        // A new lock file names its maker at once, so that a run that opens
        // it before the maker holds the lock knows it for a lock file.
        int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        const bool made = fd >= 0;
        bool readOnly = false;
        if (made) {
            WriteRecord(fd);
        } else if (errno == EEXIST) {
            // O_NONBLOCK: a FIFO of that name must not stop the run here.
            fd = ::open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 && errno == EACCES) {  // another user's: a read-only descriptor locks it as well
                fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                readOnly = true;
            }
            if (fd < 0 && errno == ENOENT)  // released and removed meanwhile
                continue;
        }
        if (fd < 0)
            return;
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) {  // a file system without locks
                ::close(fd);
                return;
            }
            const std::string holder = HolderIn(fd);
            const std::string why = basePath + ": another " + (holder.empty() ? "program" : holder) +
                                    " is writing these frames" +
                                    (holder.empty() ? " (it holds " + path_ + ")" : std::string());
            if (!busy) {
                ::close(fd);
                throw Exception(why + "; nothing was written");
            }
            if (!told)
                busy(why);
            told = true;
            int locked = 0;
            while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
            }
            if (locked != 0) {
                ::close(fd);
                return;
            }
        }
        // The holder before may have removed the file as it released it: a
        // lock on a file that has lost the name guards nothing, so start
        // again with the file that has it now.
        struct stat named {};
        if (::lstat(path_.c_str(), &named) != 0 || !SameFile(named, opened)) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        // Another user's lock file is theirs to remove.
        owned_ = !readOnly && (made || !HolderIn(fd).empty());
        if (owned_ && !made)
            WriteRecord(fd);
        return;
    }
#else
    static_cast<void>(busy);
#endif
}

BaseLock::~BaseLock()
{
    if (fd_ < 0)
        return;
    // Removed while still held, and only while the name is still this file.
    struct stat held {};
    struct stat named {};
    if (owned_ && ::fstat(fd_, &held) == 0 && ::lstat(path_.c_str(), &named) == 0 && SameFile(held, named))
        ::unlink(path_.c_str());
    ::close(fd_);
}
