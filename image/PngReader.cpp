#include "image/PngReader.h"
#include "image/PngStructs.h"

#include "platform/Exception.h"
#include "platform/HugePages.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <initializer_list>
#include <new>

namespace {

// Deflate packs at most 258 bytes into 2 bits: 1032 bytes of data for every
// byte of compressed data.
constexpr std::uint64_t MaxDeflateRatio = 1032;

std::uint32_t BigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void PutBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size)
{
    return static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), data, static_cast<uInt>(size)));
}

// Bits per pixel of a valid bit depth and colour type; 0 for an invalid pair.
unsigned BitsPerPixel(unsigned depth, unsigned colourType)
{
    const auto depthIn = [&](std::initializer_list<unsigned> depths) {
        for (unsigned d : depths)
            if (d == depth)
                return true;
        return false;
    };
    switch (colourType) {
    case 0:
        return depthIn({1, 2, 4, 8, 16}) ? depth : 0;  // grey
    case 2:
        return depthIn({8, 16}) ? 3 * depth : 0;  // RGB
    case 3:
        return depthIn({1, 2, 4, 8}) ? depth : 0;  // palette
    case 4:
        return depthIn({8, 16}) ? 2 * depth : 0;  // grey and alpha
    case 6:
        return depthIn({8, 16}) ? 4 * depth : 0;  // RGBA
    default:
        return 0;
    }
}

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned bitsPerPixel = 0;
    bool interlaced = false;
};

// The IHDR chunk, checked; its size may lie over the decoder caps.
Header ReadHeader(const std::uint8_t* data, std::size_t size, const std::string& name)
{
    const auto refuse = [&](const std::string& why) {
        return Exception(name + ": not a readable PNG picture (" + why + ")");
    };
    if (!LooksLikePng(data, size))
        throw refuse("it does not start with the PNG signature");
    if (size < PngHeadBytes)
        throw Exception(name + ": the file ends inside the PNG header");
    if (BigEndian32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0)
        throw refuse("the first chunk is not a 13-byte IHDR");
    if (Crc32(data + 12, 17) != BigEndian32(data + 29))
        throw refuse("the IHDR chunk's CRC is wrong");
    Header h;
    h.width = BigEndian32(data + 16);
    h.height = BigEndian32(data + 20);
    const unsigned depth = data[24];
    const unsigned colourType = data[25];
    if (h.width == 0 || h.height == 0)
        throw Exception(name + ": the PNG picture is empty");
    if (h.width > 0x7FFFFFFFu || h.height > 0x7FFFFFFFu)
        throw refuse("the size " + std::to_string(h.width) + " x " + std::to_string(h.height) + " is out of range");
    h.bitsPerPixel = BitsPerPixel(depth, colourType);
    if (h.bitsPerPixel == 0)
        throw refuse("bit depth " + std::to_string(depth) + " with colour type " + std::to_string(colourType));
    if (data[26] != 0 || data[27] != 0 || data[28] > 1)
        throw refuse("unknown compression, filter or interlace method");
    h.interlaced = data[28] == 1;
    return h;
}

// The bytes of the rows that the header promises, once inflated: each row
// of each pass with its filter byte.
std::uint64_t FilteredRowBytes(const Header& h)
{
    const auto rowsOf = [&](std::uint64_t width, std::uint64_t height) {
        return width == 0 || height == 0 ? 0 : height * (1 + (width * h.bitsPerPixel + 7) / 8);
    };
    if (!h.interlaced)
        return rowsOf(h.width, h.height);
    // The seven passes of Adam7: first column and row, and their steps.
    static constexpr std::uint64_t passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                   {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::uint64_t total = 0;
    for (const auto& [x0, y0, dx, dy] : passes) {
        const auto cells = [](std::uint64_t size, std::uint64_t first, std::uint64_t step) {
            return size > first ? (size - first + step - 1) / step : 0;
        };
        total += rowsOf(cells(h.width, x0, dx), cells(h.height, y0, dy));
    }
    return total;
}

// A chunk of the file: where it starts (its length field), its length and
// how much of its data the file holds.
struct Chunk {
    std::size_t at = 0;
    std::uint32_t length = 0;
    std::uint64_t held = 0;
    bool Is(const std::uint8_t* data, const char* type) const { return std::memcmp(data + at + 4, type, 4) == 0; }
    // The data is all there, and so is the CRC, which is right.
    bool Whole(const std::uint8_t* data, std::size_t size) const
    {
        return held == length && size - at - 8 - held >= 4 &&
               Crc32(data + at + 4, length + 4) == BigEndian32(data + at + 8 + length);
    }
};

// The chunks after the signature, up to IEND or as far as the file holds them.
std::vector<Chunk> ChunksOf(const std::uint8_t* data, std::size_t size)
{
    std::vector<Chunk> chunks;
    std::size_t at = 8;
    while (size - at >= 8) {
        Chunk c{at, BigEndian32(data + at), 0};
        c.held = std::min<std::uint64_t>(c.length, size - at - 8);
        chunks.push_back(c);
        if (c.Is(data, "IEND") || c.held < c.length || size - at - 8 - c.held < 4)
            break;
        at += static_cast<std::size_t>(8 + c.held + 4);
    }
    return chunks;
}

// What follows the rows in the compressed data.
enum class AfterRows {
    NotReached,  // the data ends or breaks before the rows are complete
    End,         // the end of the compressed stream, as it should be
    More,        // more data, broken data, or nothing where the end should be
};

// Inflates the compressed data of the whole, intact IDAT chunks (empty ones
// hold nothing) as far as the `rowBytes` bytes of rows, into `rows` (or,
// when it is null, into a scratch buffer), and one byte further to see what
// follows them. Nothing past that byte is inflated, however much data
// follows.
AfterRows InflateRows(const std::uint8_t* data, std::size_t size, const std::vector<Chunk>& chunks,
                      std::uint64_t rowBytes, std::uint8_t* rows)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw std::bad_alloc();
    struct Ender {
        z_stream& z;
        ~Ender() { inflateEnd(&z); }
    } ender{z};

    std::vector<std::uint8_t> scratch(rows == nullptr ? std::size_t{1} << 16 : 0);
    auto chunk = chunks.begin();
    // Gives inflate the next intact IDAT chunk; false when there is none.
    const auto feed = [&] {
        for (; chunk != chunks.end(); ++chunk) {
            if (!chunk->Is(data, "IDAT"))
                continue;
            if (!chunk->Whole(data, size))
                return false;
            if (chunk->length == 0)
                continue;
            z.next_in = const_cast<Bytef*>(data + chunk->at + 8);
            z.avail_in = chunk->length;
            ++chunk;
            return true;
        }
        return false;
    };

    enum class Fill { Full, Ended, NoData, Broken };
    // Inflates into `count` bytes at `out`, feeding chunks as needed.
    const auto fill = [&](std::uint8_t* out, std::uint64_t count) {
        z.next_out = out;
        z.avail_out = static_cast<uInt>(count);
        while (z.avail_out > 0) {
            if (z.avail_in == 0 && !feed())
                return Fill::NoData;
            const int status = inflate(&z, Z_NO_FLUSH);
            if (status == Z_STREAM_END)
                return Fill::Ended;
            if (status != Z_OK)
                return Fill::Broken;
        }
        return Fill::Full;
    };

    std::uint64_t produced = 0;
    while (produced < rowBytes) {
        const std::uint64_t most = rows != nullptr ? std::uint64_t{1} << 30 : scratch.size();
        const std::uint64_t room = std::min(rowBytes - produced, most);
        const Fill got = fill(rows != nullptr ? rows + produced : scratch.data(), room);
        produced += room - z.avail_out;
        // Inflate reads on past the last byte of the rows as far as it can
        // without room for more: to the stream's end, or into a fault.
        if (produced == rowBytes && got != Fill::Full)
            return got == Fill::Ended ? AfterRows::End : AfterRows::More;
        if (got != Fill::Full)
            return AfterRows::NotReached;
    }
    std::uint8_t probe = 0;
    return fill(&probe, 1) == Fill::Ended && z.avail_out == 1 ? AfterRows::End : AfterRows::More;
}

// The file with its compressed data cut after the rows: the chunks before
// the first IDAT as they are, then the rows alone as stored (uncompressed)
// deflate blocks in IDAT chunks, then IEND.
std::vector<std::uint8_t> CutAfterRows(const std::uint8_t* data, std::size_t size, const std::vector<Chunk>& chunks,
                                       std::uint64_t rowBytes)
{
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(rowBytes));
    InflateRows(data, size, chunks, rowBytes, rows.data());
    const auto adler = static_cast<std::uint32_t>(adler32_z(adler32(0, nullptr, 0), rows.data(), rows.size()));

    const auto firstIdat =
        std::find_if(chunks.begin(), chunks.end(), [&](const Chunk& c) { return c.Is(data, "IDAT"); });
    std::vector<std::uint8_t> out(data, data + firstIdat->at);
    constexpr std::size_t BlockBytes = 65535;
    constexpr std::size_t BlocksPerChunk = 16;
    out.reserve(out.size() + rows.size() + rows.size() / BlockBytes * 5 + rows.size() / (BlockBytes * 16) * 12 + 64);
    const auto closeChunk = [&](std::size_t start) {
        const std::size_t length = out.size() - start - 8;
        for (int k = 0; k < 4; ++k)
            out[start + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(length >> (24 - 8 * k));
        PutBigEndian32(out, Crc32(out.data() + start + 4, length + 4));
    };
    std::size_t at = 0;
    bool last = false;
    for (std::size_t chunk = 0; !last; ++chunk) {
        const std::size_t start = out.size();
        out.insert(out.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T'});
        if (chunk == 0)
            out.insert(out.end(), {0x78, 0x01});  // deflate, 32 KiB window, no dictionary
        for (std::size_t block = 0; block < BlocksPerChunk && !last; ++block) {
            const std::size_t length = std::min(rows.size() - at, BlockBytes);
            last = at + length == rows.size();
            out.push_back(last ? 1 : 0);  // BFINAL, and BTYPE 0: stored
            out.insert(out.end(), {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                                   static_cast<std::uint8_t>(~length), static_cast<std::uint8_t>(~length >> 8)});
            out.insert(out.end(), rows.data() + at, rows.data() + at + length);
            at += length;
        }
        if (last)
            PutBigEndian32(out, adler);
        closeChunk(start);
    }
    out.insert(out.end(), {0, 0, 0, 0, 'I', 'E', 'N', 'D'});
    PutBigEndian32(out, Crc32(out.data() + out.size() - 4, 4));
    return out;
}

// The chunk whose bytes, from its length field to its CRC, hold the byte at
// `offset`; null when none does.
const Chunk* ChunkHolding(const std::vector<Chunk>& chunks, std::size_t offset)
{
    for (const Chunk& c : chunks)
        if (offset >= c.at && offset - c.at < 8 + std::uint64_t{c.length} + 4)
            return &c;
    return nullptr;
}

// One read of a file by libpng: the file's bytes, handed over as libpng asks
// for them, and what became of the read.
struct Reading {
    Reading(const std::uint8_t* bytes, std::size_t byteCount, const std::vector<Chunk>& fileChunks,
            const Header& fileHeader)
        : data(bytes),
          size(byteCount),
          chunks(&fileChunks),
          header(&fileHeader)
    {
    }

    const std::uint8_t* data;
    std::size_t size;
    const std::vector<Chunk>* chunks;
    const Header* header;
    std::size_t at = 0;         // bytes handed over so far
    bool rowsComplete = false;  // the read stopped after the last row
    // The read met a chunk that is cut short or has a wrong CRC where its
    // data was needed: no rows lie past it.
    bool cutShort = false;
    // libpng's words for the fault that ended the read, cut to the length
    // that its simplified API keeps.
    char message[64] = {};
};

// libpng has every row of every pass, and would go on to what follows them.
bool PastTheRows(png_const_structrp png, const Reading& reading)
{
    return reading.header->interlaced ? png_get_current_pass_number(png) >= 7
                                      : png_get_current_row_number(png) >= reading.header->height;
}

// The read function. Once the rows are complete, libpng would go on to
// inflate whatever the compressed data holds after them (gigabytes from a
// few megabytes), to the end of the stream, before it reads anything else.
// So the read ends with its next request, the way libpng would end it: the
// chunk that holds the end of the rows is checked first, in full, as libpng
// checks it before it looks at anything that follows. Whole and with the
// right CRC, the picture is complete; else libpng's error for the fault.
void ReadData(png_structp png, png_bytep out, std::size_t count)
{
    Reading& reading = *static_cast<Reading*>(png_get_io_ptr(png));
    if (PastTheRows(png, reading)) {
        if (const Chunk* last = ChunkHolding(*reading.chunks, reading.at - 1)) {
            if (last->Whole(reading.data, reading.size)) {
                reading.rowsComplete = true;
                png_error(png, "the rows are complete");
            }
            reading.cutShort = true;
            if (last->held == last->length && reading.size - last->at - 8 - last->held >= 4)
                png_chunk_error(png, "CRC error");
            png_error(png, "read beyond end of data");
        }
    }
    // The words of libpng's own reader of files held in memory.
    if (reading.size - reading.at < count) {
        reading.cutShort = true;
        png_error(png, "read beyond end of data");
    }
    std::memcpy(out, reading.data + reading.at, count);
    reading.at += count;
}

// Keeps libpng's words for a fault, cut as its simplified API cuts them.
void Keep(Reading& reading, const char* message)
{
    std::size_t i = 0;
    for (; i + 1 < sizeof reading.message && message[i] != '\0'; ++i)
        reading.message[i] = message[i];
    reading.message[i] = '\0';
}

[[noreturn]] void OnError(png_structp png, png_const_charp message)
{
    Keep(*static_cast<Reading*>(png_get_error_ptr(png)), message);
    png_longjmp(png, 1);
}

// Warnings change nothing that is read.
void OnWarning(png_structp, png_const_charp) {}

// A libpng read of `reading`'s bytes.
struct PngRead : PngStructs<PngWay::Read> {
    explicit PngRead(Reading& reading) : PngStructs(&reading, OnError, OnWarning)
    {
        if (png != nullptr)
            png_set_read_fn(png, &reading, ReadData);
        if (!Made())
            Keep(reading, "png_image_read: out of memory");
    }
};

// Runs `step`, a run of libpng calls; false when libpng reported an error.
// libpng reports one by a long jump back to here, past `step` and libpng's
// own frames, so `step` keeps nothing that needs destroying across a call.
template <class Step>
bool Guarded(png_structp png, const Step& step)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    step();
    return true;
}

// The transforms that libpng's simplified API sets up for 8-bit RGBA (on a
// little-endian machine; ABGR on a big-endian one) with 16-bit channels
// taken as sRGB, in its order: every picture decodes to the colours that
// png_image_finish_read gives it, gamma correction included.
void SetTransforms(png_structp png, png_infop info)
{
    constexpr bool littleEndian = std::endian::native == std::endian::little;
    const unsigned colourType = png_get_color_type(png, info);
    int transparent = 0;
    png_get_tRNS(png, info, nullptr, &transparent, nullptr);
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparent > 0;
    png_set_expand(png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    if (png_get_bit_depth(png, info) == 16)
        png_set_scale_16(png);
    if (!alpha)
        png_set_add_alpha(png, 0xFF, littleEndian ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    if (!littleEndian) {
        png_set_bgr(png);
        if (alpha)
            png_set_swap_alpha(png);
    }
}

// libpng reads the chunks up to the first IDAT chunk; false on a fault.
bool ReadHead(const PngRead& read)
{
    return Guarded(read.png, [&] {
        png_set_benign_errors(read.png, 1);
        // libpng takes compressed data in pieces of this size, and inflates
        // what is left of the last piece after the rows (up to a thousand
        // times its size) before it asks for more and the read ends.
        png_set_compression_buffer_size(read.png, 1024);
        png_read_info(read.png, read.info);
    });
}

// libpng reads the rows into `pixels`, width x height values, after
// ReadHead; false on a fault. `eachRow` gets every row from `done` on once
// it is complete, and `done` counts the rows in place. Rows before `done`
// were placed by an earlier read, and are read past.
bool ReadRows(const PngRead& read, const Reading& reading, std::uint32_t* pixels, const PngRowVisitor& eachRow,
              std::uint32_t& done)
{
    const Header& h = *reading.header;
    const std::uint32_t seen = done;
    const auto row = [&](std::uint32_t y) { return pixels + std::size_t{y} * h.width; };
    // A row of a picture without passes is complete at once: it is read
    // into a row at hand, seen there while it is in the cache, and then
    // written to its place once. The passes of an interlaced picture fill
    // in each other's rows, so they go to their places directly.
    std::vector<std::uint32_t> single(h.interlaced ? 0 : h.width);
    const auto place = [&] {
        if (eachRow)
            eachRow(single.data(), h.width);
        std::memcpy(row(done), single.data(), std::size_t{h.width} * sizeof(std::uint32_t));
        ++done;
    };
    const bool finished = Guarded(read.png, [&] {
        SetTransforms(read.png, read.info);
        const int passes = png_set_interlace_handling(read.png);
        png_read_update_info(read.png, read.info);
        for (int pass = 0; pass < passes; ++pass) {
            for (std::uint32_t y = 0; y < h.height; ++y) {
                if (h.interlaced) {
                    png_read_row(read.png, reinterpret_cast<png_bytep>(row(y)), nullptr);
                } else if (y < seen) {
                    png_read_row(read.png, nullptr, nullptr);
                } else {
                    png_read_row(read.png, reinterpret_cast<png_bytep>(single.data()), nullptr);
                    place();
                }
            }
        }
    });
    if (!finished && !reading.rowsComplete)
        return false;
    // The read ends within the call that reads the last row, after the row
    // is complete.
    if (!h.interlaced && done < h.height)
        place();
    for (; done < h.height; ++done)
        if (eachRow)
            eachRow(row(done), h.width);
    return true;
}

}  // namespace

bool LooksLikePng(const std::uint8_t* data, std::size_t size)
{
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= sizeof signature && std::memcmp(data, signature, sizeof signature) == 0;
}

PngSize ReadPngSize(const std::uint8_t* data, std::size_t size, const std::string& name)
{
    const Header h = ReadHeader(data, size, name);
    return {static_cast<int>(h.width), static_cast<int>(h.height)};
}

PngPixels DecodePng(const std::uint8_t* data, std::size_t size, const std::string& name, const DecoderCaps& caps,
                    const PngRowVisitor& eachRow)
{
    const Header h = ReadHeader(data, size, name);
    if (const std::string refusal = caps.Refusal(h.width, h.height); !refusal.empty())
        throw Exception(name + ": " + refusal);
    // The filtered rows hold at least this many bytes; deflate cannot have
    // packed them into fewer compressed bytes than this allows.
    const std::uint64_t rawBytes = (std::uint64_t{h.width} * h.height * h.bitsPerPixel + 7) / 8;
    const std::vector<Chunk> chunks = ChunksOf(data, size);
    std::uint64_t compressed = 0;
    for (const Chunk& c : chunks)
        compressed += c.Is(data, "IDAT") ? c.held : 0;
    if (compressed * MaxDeflateRatio < rawBytes)
        throw Exception(name + ": the PNG picture is damaged: " + std::to_string(compressed) +
                        " bytes of compressed pixel data cannot hold " + std::to_string(h.width) + " x " +
                        std::to_string(h.height) + " pixels");

    Reading reading(data, size, chunks, h);
    const PngRead read(reading);
    if (read.info == nullptr || !ReadHead(read))
        throw Exception(name + ": not a readable PNG picture (" + reading.message + ")");

    PngPixels out;
    out.width = static_cast<int>(h.width);
    out.height = static_cast<int>(h.height);
    ReserveLarge(out.pixels, std::size_t{h.width} * h.height);
    out.pixels.resize(std::size_t{h.width} * h.height);
    std::uint32_t done = 0;
    if (ReadRows(read, reading, out.pixels.data(), eachRow, done))
        return out;

    // libpng has found a fault in the file as it is. Where the compressed
    // data holds every row and goes on past them, that fault may lie past
    // the rows (garbage, a wrong checksum or another chunk, met in the same
    // inflate call as the last row), or lie in how the rows are stored
    // (chunks between the IDAT chunks): the rows alone count, so libpng gets
    // the file again cut after them.
    if (reading.cutShort || InflateRows(data, size, chunks, FilteredRowBytes(h), nullptr) != AfterRows::More)
        throw Exception(name + ": the PNG picture is damaged (" + reading.message + ")");
    const std::vector<std::uint8_t> cut = CutAfterRows(data, size, chunks, FilteredRowBytes(h));
    const std::vector<Chunk> cutChunks = ChunksOf(cut.data(), cut.size());
    Reading again(cut.data(), cut.size(), cutChunks, h);
    const PngRead reread(again);
    if (reread.info == nullptr || !ReadHead(reread))
        throw Exception(name + ": not a readable PNG picture (" + again.message + ")");
    if (!ReadRows(reread, again, out.pixels.data(), eachRow, done))
        throw Exception(name + ": the PNG picture is damaged (" + again.message + ")");
    return out;
}
