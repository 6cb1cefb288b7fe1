#pragma once

// The one way the BMP codec reads untrusted bytes: a cursor over a span of
// memory that checks every read against what is left and reads multi-byte
// fields byte by byte, little-endian. A read past the end throws ByteCursor::
// Shortage, naming the part of the file that was being read, so that the
// decoder can report where the file ends.

#include <cstddef>
#include <cstdint>
#include <string>

class ByteCursor {
public:
    // Thrown by a read that needs more bytes than are left.
    struct Shortage {
        std::string where;  // "the info header", "the pixel data (row 3 of 40)"
    };

    ByteCursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Names the part of the file that the next reads belong to. `rows` > 0
    // adds "(row `row` of `rows`)" to the name.
    void Region(const char* name, std::int64_t row = 0, std::int64_t rows = 0)
    {
        region_ = name;
        row_ = row;
        rows_ = rows;
    }

    std::size_t Size() const { return size_; }
    std::size_t Position() const { return position_; }
    std::size_t Remaining() const { return size_ - position_; }

    // Moves to byte `position` of the data; past the end is a shortage.
    void Seek(std::uint64_t position)
    {
        if (size_ < position)
            Short();
        position_ = static_cast<std::size_t>(position);
    }

    void Skip(std::uint64_t count)
    {
        if (Remaining() < count)
            Short();
        position_ += static_cast<std::size_t>(count);
    }

    // A view of the next `count` bytes, which the cursor passes over.
    const std::uint8_t* Bytes(std::uint64_t count)
    {
        if (Remaining() < count)
            Short();
        const std::uint8_t* bytes = data_ + position_;
        position_ += static_cast<std::size_t>(count);
        return bytes;
    }

    std::uint8_t U8()
    {
        if (Remaining() < 1)
            Short();
        return data_[position_++];
    }

    std::uint16_t U16()
    {
        const std::uint8_t* b = Bytes(2);
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }

    std::uint32_t U32()
    {
        const std::uint8_t* b = Bytes(4);
        return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
               (std::uint32_t{b[3]} << 24);
    }

    std::int32_t S32() { return static_cast<std::int32_t>(U32()); }

    // The name of the current region, as a shortage reports it.
    std::string Where() const
    {
        std::string where = region_;
        if (rows_ > 0)
            where += " (row " + std::to_string(row_) + " of " + std::to_string(rows_) + ")";
        return where;
    }

private:
    [[noreturn]] void Short() const { throw Shortage{Where()}; }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    const char* region_ = "the file";
    std::int64_t row_ = 0;
    std::int64_t rows_ = 0;
};
