#include "web/StoredZip.h"

#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/PathParts.h"

#include <zlib.h>

#include <fstream>
#include <iterator>

namespace {

// The zip fields are little-endian, written byte by byte.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The DOS date of every entry: 1980-01-01 00:00, so that the same frames
// always make the same archive.
constexpr std::uint32_t DosTime = 0;
constexpr std::uint32_t DosDate = (0 << 9) | (1 << 5) | 1;
// Bit 11: the file names are UTF-8.
constexpr std::uint32_t Utf8Names = 1u << 11;

std::vector<std::uint8_t> ReadMember(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && !in)
        throw Exception(path + ": cannot read the frame to pack it");
    return bytes;
}

}  // namespace

std::vector<std::uint8_t> StoredZip(const std::vector<std::string>& members)
{
    std::vector<std::uint8_t> zip;
    std::vector<std::uint8_t> directory;
    for (const std::string& path : members) {
        const std::vector<std::uint8_t> data = ReadMember(path);
        const std::string name = FileNameOf(path);
        // Frames are small; the 32-bit fields of a plain zip hold any of them.
        if (data.size() > 0xFFFFFFF0u || zip.size() > 0xFFFFFFF0u - data.size())
            throw Exception(path + ": the frames are too large for one zip archive");
        const auto crc =
            static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), data.data(), static_cast<uInt>(data.size())));
        const auto size = static_cast<std::uint32_t>(data.size());
        const auto offset = static_cast<std::uint32_t>(zip.size());
        const auto nameLength = static_cast<std::uint32_t>(name.size());

        Put32(zip, 0x04034B50);  // local file header signature
        Put16(zip, 10);          // version needed to extract: 1.0
        Put16(zip, Utf8Names);   // general purpose bit flag
        Put16(zip, 0);           // compression method: stored
        Put16(zip, DosTime);
        Put16(zip, DosDate);
        Put32(zip, crc);
        Put32(zip, size);  // compressed size
        Put32(zip, size);  // uncompressed size
        Put16(zip, nameLength);
        Put16(zip, 0);  // extra field length
        zip.insert(zip.end(), name.begin(), name.end());
        zip.insert(zip.end(), data.begin(), data.end());

        Put32(directory, 0x02014B50);  // central file header signature
        Put16(directory, 0x0314);      // version made by: Unix, 2.0
        Put16(directory, 10);
        Put16(directory, Utf8Names);
        Put16(directory, 0);
        Put16(directory, DosTime);
        Put16(directory, DosDate);
        Put32(directory, crc);
        Put32(directory, size);
        Put32(directory, size);
        Put16(directory, nameLength);
        Put16(directory, 0);               // extra field length
        Put16(directory, 0);               // file comment length
        Put16(directory, 0);               // disk number start
        Put16(directory, 0);               // internal file attributes
        Put32(directory, 0100644u << 16);  // external file attributes: a regular file, rw-r--r--
        Put32(directory, offset);
        directory.insert(directory.end(), name.begin(), name.end());
    }
    if (members.size() > 0xFFFF)
        throw Exception("too many frames for one zip archive");
    const auto count = static_cast<std::uint32_t>(members.size());
    const auto directoryOffset = static_cast<std::uint32_t>(zip.size());
    const auto directorySize = static_cast<std::uint32_t>(directory.size());
    zip.insert(zip.end(), directory.begin(), directory.end());
    Put32(zip, 0x06054B50);  // end of central directory signature
    Put16(zip, 0);           // number of this disk
    Put16(zip, 0);           // disk where the central directory starts
    Put16(zip, count);       // entries on this disk
    Put16(zip, count);       // entries in all
    Put32(zip, directorySize);
    Put32(zip, directoryOffset);
    Put16(zip, 0);  // comment length
    return zip;
}

void WriteStoredZip(const std::string& path, const std::vector<std::string>& members)
{
    WriteFileAtomically(path, StoredZip(members));
}
