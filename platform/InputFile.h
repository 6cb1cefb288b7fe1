#pragma once

// The one way a picture file is read: opened once without blocking, refused
// unless it is a regular file, and read with checked read calls into one
// buffer that the caller grows as far as it needs, so that the first bytes
// can be looked at before the rest is read.

#include "platform/Exception.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Why an input file could not be read.
enum class InputFault {
    Unreadable,  // it cannot be opened or read, or it is not a regular file
    TooLarge,    // it holds more bytes than the reader takes
};

// Thrown by InputFile; the message names the file and the reason.
class InputFileError : public Exception {
public:
    InputFileError(InputFault fault, const std::string& message) : Exception(message), fault_(fault) {}
    InputFault Fault() const { return fault_; }

private:
    InputFault fault_;
};

class InputFile {
public:
    // Opens `path` for reading. A folder, a FIFO, a device or a socket is
    // refused at once, without waiting for a writer or reading a byte.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The file's size when it was opened.
    std::uint64_t Size() const { return size_; }

    // Reads on to the end of `bytes` until it holds `count` bytes or the file
    // ends.
    void ReadUpTo(std::vector<std::uint8_t>& bytes, std::size_t count);
    // Reads the rest of the file on to the end of `bytes`. A file of more than
    // `limit` bytes is refused (TooLarge, with `what` saying what the limit
    // is for) before the rest is read.
    void ReadRest(std::vector<std::uint8_t>& bytes, std::uint64_t limit, const std::string& what);

private:
    std::size_t ReadSome(std::uint8_t* into, std::size_t count);

    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    bool ended_ = false;
};

// "512 MiB", "8 MiB", "300 KiB", "17 bytes": a byte count for messages.
std::string ByteCountText(std::uint64_t bytes);
