/*
 * Fills a uniquely named sibling of the target, then sets its mode, closes it and renames it; a
 * failure at any step throws with errno's text.
 */
#include "outputs/AtomicFile.h"

#include "platform/Exception.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(int error) { return std::strerror(error); }

} // namespace

void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        throw Exception(path + ": cannot be written: " + Reason(errno));

    auto fail = [&](const char* what) {
        // Saved first, since close and unlink may overwrite errno.
        const int error = errno;
        close(fd);
        unlink(temp.c_str());
        throw Exception(path + ": " + what + ": " + Reason(error));
    };

    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part: if 6 of 10 bytes go out, the next starts at byte 6.
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot be written");
        }
        done += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file private; a picture file gets the usual mode.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once; 022 gives mode 0644.
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0)
        fail("cannot be written");
    // Not through fail, which would close the descriptor a second time.
    if (close(fd) != 0) {
        const int error = errno;
        unlink(temp.c_str());
        throw Exception(path + ": cannot be written: " + Reason(error));
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(temp.c_str());
        throw Exception(path + ": cannot be written: " + Reason(error));
    }
}
