#include "platform/AtomicFile.h"

#include "platform/Exception.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string SystemReason(int error) { return std::generic_category().message(error); }

} // namespace

void WriteFileAtomically(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    auto fail = [&name](const std::string& reason) {
        return Exception(name + ": cannot write the file: " + reason);
    };

    // An existing file is replaced as writing over it would: through a
    // symbolic link to the file it names, keeping its permissions, and not
    // at all when it may not be written.
    std::string path = name;
    struct stat target {};
    const bool exists = ::stat(path.c_str(), &target) == 0;
    if (exists && S_ISDIR(target.st_mode))
        throw fail(SystemReason(EISDIR) + " (a folder of that name is in the way)");
    if (exists) {
        if (::access(path.c_str(), W_OK) != 0)
            throw fail(SystemReason(errno));
        if (char* resolved = ::realpath(name.c_str(), nullptr)) {
            path = resolved;
            std::free(resolved);
        }
    }

    // The temporary file lives in the target's folder, so that the rename that
    // puts it in place never crosses file systems.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    static unsigned serial = 0;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "/.ponyaran-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw fail(SystemReason(errno));

    auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(SystemReason(error));
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            throw abandon(errno);
        }
        written += static_cast<std::size_t>(put);
    }
    // On disk before it takes the target's name, so a crash leaves the old
    // file or the new one, never a part of one.
    if (exists && ::fchmod(fd, target.st_mode & 07777) != 0)
        throw abandon(errno);
    if (::fsync(fd) != 0)
        throw abandon(errno);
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
