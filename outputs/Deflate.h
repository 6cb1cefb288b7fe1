#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// How far back deflate finds a repeat.
inline constexpr std::size_t DeflateWindow = 32768;

// A zlib stream (a deflate stream in zlib's wrapper) built piece by piece by
// a caller that knows where its bytes repeat. `Pack` finds the matches of a
// piece in it and in the bytes before it that deflate reaches, by zlib's
// lazy matching; `Run` and `Rows` append a run of one byte value, or rows
// that repeat the row above, as the matches they are without looking at a
// byte. The enlarged PNG frames are written with it: each distinct row is
// packed, and the rows that repeat it (all zeros once filtered) cost next to
// nothing to make however long they are. Every piece goes into the same
// Huffman-coded blocks, so a repeat costs the few bits of its matches only.
class DeflateStream {
public:
    DeflateStream();

    // Appends `size` bytes as literals and matches to bytes before them in
    // deflate's window (32 KiB), found where a piece was packed.
    void Pack(const std::uint8_t* data, std::size_t size);
    // Appends `count` bytes of `value`, as matches one byte back after the
    // first (which the byte before may be already).
    void Run(std::uint8_t value, std::size_t count);
    // Appends `times` rows of `first` and `zeros` zero bytes (filtered rows
    // that repeat the row above): the zeros as matches one byte back, each
    // `first` inside a match with the row above.
    void Rows(std::uint8_t first, std::size_t zeros, std::size_t times);
    // The whole stream: the last block, and the Adler-32 of every byte.
    std::vector<std::uint8_t> Finish();

private:
    // A literal, or a match of `length` (3-258) bytes `distance` (1-32768)
    // back: what the blocks code.
    struct Symbol {
        std::uint16_t length;  // the literal's byte when `distance` is 0
        std::uint16_t distance;
    };

    void Literal(std::uint8_t value);
    void Match(std::size_t length, std::size_t distance);
    void Adler(const std::uint8_t* data, std::size_t size);
    // Packs the last `size` bytes of the window.
    void PackEnd(std::size_t size);
    // Keeps `count` more bytes of the stream in the window: zeros with
    // `first` every `row` bytes from the first.
    void Keep(std::size_t count, std::uint8_t first, std::size_t row);
    // Makes room for `count` more bytes in the window, keeping the last 32 KiB.
    void Slide(std::size_t count);
    void AdlerOfRun(std::uint8_t value, std::size_t count);
    // Writes the symbols gathered so far as one block, when there are enough
    // of them for a block of their own (or always, `last`).
    void EndBlock(bool last);
    void Bits(std::uint32_t value, int count);

    std::vector<Symbol> symbols_;
    std::vector<std::uint8_t> bytes_;
    std::uint64_t bitBuffer_ = 0;
    int bitCount_ = 0;
    std::uint32_t adlerA_ = 1;
    std::uint32_t adlerB_ = 0;
    bool anyByte_ = false;
    std::uint8_t lastByte_ = 0;
    // The last bytes of the stream (at most two windows), from position
    // windowStart_ of the stream's total_.
    std::vector<std::uint8_t> window_;
    std::int64_t windowStart_ = 0;
    std::int64_t total_ = 0;
    // The matcher's hash chains: head_ by the hash of three bytes, prev_ by
    // position in the window, both holding positions in the stream, so that
    // an entry that fell out of the window is told apart without clearing.
    std::vector<std::int64_t> head_;
    std::vector<std::int64_t> prev_;
};
