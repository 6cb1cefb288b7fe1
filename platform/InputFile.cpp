#include "platform/InputFile.h"

#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a file that is not a regular one is, for the message that refuses it.
const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "it is a folder";
    if (S_ISFIFO(mode))
        return "it is a FIFO (a named pipe), not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a regular file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a regular file";
    return "it is not a regular file";
}

}  // namespace

std::string ByteCountText(std::uint64_t bytes)
{
    constexpr std::uint64_t KiB = 1024;
    constexpr std::uint64_t MiB = KiB * 1024;
    if (bytes >= MiB && bytes % MiB == 0)
        return std::to_string(bytes / MiB) + " MiB";
    if (bytes >= KiB && bytes % KiB == 0)
        return std::to_string(bytes / KiB) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

InputFile::InputFile(const std::string& path) : path_(path)
{
    // Looked at before it is opened, so that no device is opened at all; the
    // open descriptor is looked at again, in case the name changed hands.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        throw InputFileError(InputFault::Unreadable, path + ": cannot read the file: " + KindOf(info.st_mode));
    // Without O_NONBLOCK a FIFO that took the name meanwhile would wait for a writer.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) {
        const int error = errno;
        throw InputFileError(InputFault::Unreadable, path + ": cannot open the file: " + SystemReason(error));
    }
    std::string problem;
    if (::fstat(fd_, &info) != 0)
        problem = SystemReason(errno);
    else if (!S_ISREG(info.st_mode))
        problem = KindOf(info.st_mode);
    if (!problem.empty()) {
        ::close(fd_);
        throw InputFileError(InputFault::Unreadable, path + ": cannot read the file: " + problem);
    }
    size_ = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
}

InputFile::~InputFile()
{
    ::close(fd_);
}

std::size_t InputFile::ReadSome(std::uint8_t* into, std::size_t count)
{
    for (;;) {
        const ssize_t got = ::read(fd_, into, count);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        const int error = errno;
        if (error != EINTR)
            throw InputFileError(InputFault::Unreadable, path_ + ": cannot read the file: " + SystemReason(error));
    }
}

void InputFile::ReadUpTo(std::vector<std::uint8_t>& bytes, std::size_t count)
{
    std::size_t filled = bytes.size();
    if (ended_ || filled >= count)
        return;
    bytes.resize(count);
    while (filled < count) {
        const std::size_t got = ReadSome(bytes.data() + filled, count - filled);
        if (got == 0) {
            ended_ = true;
            break;
        }
        filled += got;
    }
    bytes.resize(filled);
}

void InputFile::ReadRest(std::vector<std::uint8_t>& bytes, std::uint64_t limit, const std::string& what)
{
    if (ended_)
        return;
    const auto tooLarge = [&] {
        return InputFileError(InputFault::TooLarge,
                              path_ + ": the file is larger than the " + ByteCountText(limit) + " " + what);
    };
    const std::uint64_t known = std::max<std::uint64_t>(size_, bytes.size());
    if (known > limit)
        throw tooLarge();

    // Up to the size the file had when it was opened, straight into the buffer.
    std::size_t filled = bytes.size();
    bytes.resize(static_cast<std::size_t>(known));
    while (filled < bytes.size()) {
        const std::size_t got = ReadSome(bytes.data() + filled, bytes.size() - filled);
        if (got == 0) {  // it has shrunk since
            bytes.resize(filled);
            ended_ = true;
            return;
        }
        filled += got;
    }
    // Whatever was added since, as far as the limit.
    std::uint8_t chunk[65536];
    for (;;) {
        const std::size_t got = ReadSome(chunk, sizeof chunk);
        if (got == 0)
            break;
        if (bytes.size() + got > limit)
            throw tooLarge();
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ended_ = true;
}
