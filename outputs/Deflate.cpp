#include "outputs/Deflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t MinMatch = 3;
constexpr std::size_t MaxMatch = 258;
constexpr auto Window = static_cast<std::int64_t>(DeflateWindow);
// The search for a match follows at most MaxChain earlier places with the
// same three bytes (a quarter of them once a match of GoodLength is in
// hand), and ends at a match of NiceLength. zlib's strongest level follows
// 4096; on enlarged pixel art the longer matches a long chain finds further
// back cost more bits than the short ones near by that they replace, and
// the search costs time for every byte. Measured on the benchmark's frames
// enlarged 8 and 16 times, 4 packs them smallest, 1-2 % under 4096, at a
// fraction of its time.
constexpr int MaxChain = 4;
constexpr std::size_t GoodLength = 32;
constexpr std::size_t NiceLength = 258;
// A three-byte match further back than this costs more than three literals.
constexpr std::size_t TooFar = 4096;
constexpr int HashBits = 15;
// A block is written once it holds this many symbols, at the end of a piece
// (as zlib does at its largest memory level): its codes follow what the
// picture holds in that part, and the code tables cost little.
constexpr std::size_t BlockSymbols = 32768;
constexpr std::uint32_t AdlerModulus = 65521;

constexpr int LiteralCodes = 286;
constexpr int DistanceCodes = 30;
constexpr int LengthCodes = 19;
constexpr int EndOfBlock = 256;
constexpr int MaxBits = 15;
constexpr int MaxLengthBits = 7;

constexpr std::array<std::uint16_t, 29> LengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> LengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> DistanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                        33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> DistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the code lengths' own code.
constexpr std::array<std::uint8_t, LengthCodes> LengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                               11, 4,  12, 3, 13, 2, 14, 1, 15};

// The code (0-28, after 257) of a match length, and of a distance (0-29).
std::size_t LengthCode(std::size_t length)
{
    return static_cast<std::size_t>(std::upper_bound(LengthBase.begin(), LengthBase.end(), length) -
                                    LengthBase.begin()) -
           1;
}

std::size_t DistanceCode(std::size_t distance)
{
    return static_cast<std::size_t>(std::upper_bound(DistanceBase.begin(), DistanceBase.end(), distance) -
                                    DistanceBase.begin()) -
           1;
}

// The lengths of the optimal prefix code for `counts` whose codes are at most
// `limit` bits long, by package-merge: the items of each level are the
// symbols and the pairs of the level below, lightest first; the 2n - 2
// lightest items of the top level hold each symbol once for every bit of its
// code. A symbol that does not occur gets no code. At least two symbols must
// occur, so that the code is complete (zlib's inflate refuses one that is not).
template <std::size_t N>
std::array<std::uint8_t, N> CodeLengths(const std::array<std::uint32_t, N>& counts, int limit)
{
    std::array<std::uint8_t, N> lengths{};
    std::vector<int> symbols;
    for (std::size_t i = 0; i < N; ++i)
        if (counts[i] != 0)
            symbols.push_back(static_cast<int>(i));
    std::stable_sort(symbols.begin(), symbols.end(), [&](int a, int b) {
        return counts[static_cast<std::size_t>(a)] < counts[static_cast<std::size_t>(b)];
    });
    const std::size_t n = symbols.size();
    // Each level's items as weights, with whether each is a symbol.
    std::vector<std::vector<bool>> isSymbol(static_cast<std::size_t>(limit));
    std::vector<std::uint64_t> items(n);
    for (std::size_t i = 0; i < n; ++i)
        items[i] = counts[static_cast<std::size_t>(symbols[i])];
    isSymbol[0].assign(n, true);
    for (std::size_t level = 1; level < static_cast<std::size_t>(limit); ++level) {
        std::vector<std::uint64_t> merged;
        std::vector<bool>& flags = isSymbol[level];
        std::size_t leaf = 0;
        std::size_t pair = 0;
        while (leaf < n || pair + 1 < items.size()) {
            const bool takeLeaf =
                pair + 1 >= items.size() ||
                (leaf < n && counts[static_cast<std::size_t>(symbols[leaf])] <= items[pair] + items[pair + 1]);
            if (takeLeaf) {
                merged.push_back(counts[static_cast<std::size_t>(symbols[leaf++])]);
                flags.push_back(true);
            } else {
                merged.push_back(items[pair] + items[pair + 1]);
                flags.push_back(false);
                pair += 2;
            }
        }
        items = std::move(merged);
    }
    std::size_t taken = 2 * n - 2;
    for (std::size_t level = static_cast<std::size_t>(limit); level-- > 0;) {
        const std::vector<bool>& flags = isSymbol[level];
        const auto leaves =
            static_cast<std::size_t>(std::count(flags.begin(), flags.begin() + static_cast<long>(taken), true));
        for (std::size_t i = 0; i < leaves; ++i)
            ++lengths[static_cast<std::size_t>(symbols[i])];
        taken = 2 * (taken - leaves);
    }
    return lengths;
}

// The canonical codes of `lengths`, bit-reversed: deflate sends a code's
// first bit first into the low end of each byte.
template <std::size_t N>
std::array<std::uint16_t, N> CodesOf(const std::array<std::uint8_t, N>& lengths)
{
    std::array<int, MaxBits + 2> ofLength{};
    for (const std::uint8_t length : lengths)
        ++ofLength[length];
    ofLength[0] = 0;
    std::array<int, MaxBits + 2> next{};
    int code = 0;
    for (int bits = 1; bits <= MaxBits; ++bits) {
        code = (code + ofLength[static_cast<std::size_t>(bits - 1)]) << 1;
        next[static_cast<std::size_t>(bits)] = code;
    }
    std::array<std::uint16_t, N> codes{};
    for (std::size_t i = 0; i < N; ++i) {
        const int bits = lengths[i];
        if (bits == 0)
            continue;
        int forward = next[static_cast<std::size_t>(bits)]++;
        int reversed = 0;
        for (int b = 0; b < bits; ++b, forward >>= 1)
            reversed = reversed << 1 | (forward & 1);
        codes[i] = static_cast<std::uint16_t>(reversed);
    }
    return codes;
}

// Gives codes to a second symbol when fewer than two occur.
template <std::size_t N>
void AtLeastTwo(std::array<std::uint32_t, N>& counts)
{
    for (std::size_t i = 0;
         i < N && std::count_if(counts.begin(), counts.end(), [](std::uint32_t c) { return c != 0; }) < 2; ++i)
        if (counts[i] == 0)
            counts[i] = 1;
}

// The fixed code's lengths.
std::array<std::uint8_t, LiteralCodes + 2> FixedLiteralLengths()
{
    std::array<std::uint8_t, LiteralCodes + 2> lengths{};
    for (std::size_t i = 0; i < lengths.size(); ++i)
        lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    return lengths;
}

// One code length, or a run of them, in a dynamic block's header.
struct LengthSymbol {
    std::uint8_t symbol;
    std::uint8_t extra;  // the repeat count's extra bits
};

// The code lengths of both codes in the header's run-length form: 16 repeats
// the length before 3-6 times, 17 and 18 give 3-10 and 11-138 zeros.
std::vector<LengthSymbol> LengthSymbols(const std::vector<std::uint8_t>& lengths)
{
    std::vector<LengthSymbol> out;
    for (std::size_t i = 0; i < lengths.size();) {
        const std::uint8_t value = lengths[i];
        std::size_t run = 1;
        while (i + run < lengths.size() && lengths[i + run] == value)
            ++run;
        i += run;
        if (value == 0) {
            for (; run >= 11; run -= std::min<std::size_t>(run, 138))
                out.push_back({18, static_cast<std::uint8_t>(std::min<std::size_t>(run, 138) - 11)});
            if (run >= 3) {
                out.push_back({17, static_cast<std::uint8_t>(run - 3)});
                run = 0;
            }
        } else {
            out.push_back({value, 0});
            --run;
            for (; run >= 3; run -= std::min<std::size_t>(run, 6))
                out.push_back({16, static_cast<std::uint8_t>(std::min<std::size_t>(run, 6) - 3)});
        }
        for (; run > 0; --run)
            out.push_back({value, 0});
    }
    return out;
}

constexpr int RepeatBits(int symbol)
{
    return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0;
}

}  // namespace

DeflateStream::DeflateStream() : head_(std::size_t{1} << HashBits, -1), prev_(static_cast<std::size_t>(Window), -1)
{
    // zlib's header: deflate with a 32 KiB window, the strongest level.
    bytes_ = {0x78, 0xDA};
}

void DeflateStream::Bits(std::uint32_t value, int count)
{
    bitBuffer_ |= static_cast<std::uint64_t>(value) << bitCount_;
    bitCount_ += count;
    while (bitCount_ >= 8) {
        bytes_.push_back(static_cast<std::uint8_t>(bitBuffer_));
        bitBuffer_ >>= 8;
        bitCount_ -= 8;
    }
}

void DeflateStream::Literal(std::uint8_t value)
{
    symbols_.push_back({value, 0});
}

void DeflateStream::Match(std::size_t length, std::size_t distance)
{
    symbols_.push_back({static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(distance)});
}

void DeflateStream::Adler(const std::uint8_t* data, std::size_t size)
{
    const uLong adler = adler32(static_cast<uLong>(adlerB_) << 16 | adlerA_, data, static_cast<uInt>(size));
    adlerA_ = static_cast<std::uint32_t>(adler & 0xFFFF);
    adlerB_ = static_cast<std::uint32_t>(adler >> 16);
}

void DeflateStream::Keep(std::size_t count, std::uint8_t first, std::size_t row)
{
    // Only the last window of the bytes can be reached; none when the piece
    // alone fills the window, for a match starts only at a packed byte and
    // none is left in reach.
    total_ += static_cast<std::int64_t>(count);
    if (count >= static_cast<std::size_t>(Window)) {
        window_.clear();
        windowStart_ = total_;
        return;
    }
    Slide(count);
    const std::size_t at = window_.size();
    window_.resize(at + count, 0);
    for (std::size_t i = 0; i < count; i += row)
        window_[at + i] = first;
}

void DeflateStream::Slide(std::size_t count)
{
    const std::size_t most = 2 * static_cast<std::size_t>(Window);
    if (window_.size() + count <= most)
        return;
    const std::size_t drop = window_.size() + count - most;
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(drop));
    windowStart_ += static_cast<std::int64_t>(drop);
}

void DeflateStream::Pack(const std::uint8_t* data, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        const std::size_t part = std::min(size - done, static_cast<std::size_t>(Window));
        Adler(data + done, part);
        Slide(part);
        window_.insert(window_.end(), data + done, data + done + part);
        total_ += static_cast<std::int64_t>(part);
        PackEnd(part);
        done += part;
    }
    if (size > 0) {
        anyByte_ = true;
        lastByte_ = data[size - 1];
    }
    EndBlock(false);
}

void DeflateStream::PackEnd(std::size_t size)
{
    const std::uint8_t* const w = window_.data();
    const std::size_t end = window_.size();
    const auto global = [&](std::size_t at) { return windowStart_ + static_cast<std::int64_t>(at); };
    const auto insert = [&](std::size_t pos) {
        const std::size_t hash =
            ((std::size_t{w[pos]} << 10) ^ (std::size_t{w[pos + 1]} << 5) ^ w[pos + 2]) & (head_.size() - 1);
        const std::int64_t before = head_[hash];
        const std::int64_t here = global(pos);
        prev_[static_cast<std::size_t>(here) & (prev_.size() - 1)] = before;
        head_[hash] = here;
        return before;
    };
    // The longest match at `pos` longer than `shorter`, found along the chain
    // from `candidate`, or nothing (MinMatch - 1).
    const auto longest = [&](std::size_t pos, std::int64_t candidate, std::size_t shorter, std::size_t& start) {
        const std::size_t most = std::min(MaxMatch, end - pos);
        const std::size_t nice = std::min(NiceLength, most);
        int chain = shorter >= GoodLength ? MaxChain / 4 : MaxChain;
        std::size_t best = std::max(shorter, MinMatch - 1);
        std::size_t found = MinMatch - 1;
        const std::int64_t here = global(pos);
        for (; candidate >= windowStart_ && here - candidate <= Window && chain > 0 && best < most; --chain) {
            const auto from = static_cast<std::size_t>(candidate - windowStart_);
            if (w[from + best] == w[pos + best] && w[from] == w[pos] && w[from + 1] == w[pos + 1]) {
                std::size_t length = 2;
                while (length < most && w[from + length] == w[pos + length])
                    ++length;
                if (length > best) {
                    best = length;
                    found = length;
                    start = from;
                    if (length >= nice)
                        break;
                }
            }
            candidate = prev_[static_cast<std::size_t>(candidate) & (prev_.size() - 1)];
        }
        return found;
    };

    // zlib's lazy evaluation: a match is taken only when the one starting at
    // the next byte is not longer.
    std::size_t matchLength = MinMatch - 1;
    std::size_t matchStart = 0;
    bool pending = false;
    for (std::size_t pos = end - size; pos < end;) {
        const std::int64_t candidate = pos + MinMatch <= end ? insert(pos) : -1;
        const std::size_t prevLength = matchLength;
        const std::size_t prevStart = matchStart;
        matchLength = MinMatch - 1;
        if (candidate >= windowStart_ && prevLength < MaxMatch) {
            matchLength = longest(pos, candidate, prevLength, matchStart);
            if (matchLength == MinMatch && pos - matchStart > TooFar)
                matchLength = MinMatch - 1;
        }
        if (prevLength >= MinMatch && matchLength <= prevLength) {
            Match(prevLength, pos - 1 - prevStart);
            const std::size_t matched = pos - 1 + prevLength;
            for (std::size_t p = pos + 1; p < matched; ++p)
                if (p + MinMatch <= end)
                    insert(p);
            pos = matched;
            pending = false;
            matchLength = MinMatch - 1;
        } else if (pending) {
            Literal(w[pos - 1]);
            ++pos;
        } else {
            pending = true;
            ++pos;
        }
    }
    if (pending)
        Literal(w[end - 1]);
}

void DeflateStream::AdlerOfRun(std::uint8_t value, std::size_t count)
{
    // A grows by `value` each byte, B by A after each.
    const std::uint64_t n = count % AdlerModulus;
    const std::uint64_t triangle = count % 2 == 0
                                       ? (count / 2 % AdlerModulus) * ((count + 1) % AdlerModulus) % AdlerModulus
                                       : (count % AdlerModulus) * ((count + 1) / 2 % AdlerModulus) % AdlerModulus;
    adlerB_ = static_cast<std::uint32_t>((adlerB_ + n * adlerA_ + value * triangle) % AdlerModulus);
    adlerA_ = static_cast<std::uint32_t>((adlerA_ + n * value) % AdlerModulus);
}

void DeflateStream::Run(std::uint8_t value, std::size_t count)
{
    if (count == 0)
        return;
    AdlerOfRun(value, count);
    Keep(count, value, 1);
    std::size_t left = count;
    if (!anyByte_ || lastByte_ != value) {
        Literal(value);
        --left;
    }
    for (; left >= MinMatch; left -= std::min(left, MaxMatch))
        Match(std::min(left, MaxMatch), 1);
    for (; left > 0; --left)
        Literal(value);
    anyByte_ = true;
    lastByte_ = value;
    EndBlock(false);
}

void DeflateStream::Rows(std::uint8_t first, std::size_t zeros, std::size_t times)
{
    const std::size_t row = zeros + 1;
    if (times == 0)
        return;
    if (first == 0 || zeros == 0) {
        Run(first, row * times);
        return;
    }
    for (std::size_t k = 0; k < times; ++k) {
        AdlerOfRun(first, 1);
        AdlerOfRun(0, zeros);
    }
    // The first row's `first` and zero are literals. After them the bytes
    // repeat the row above: zeros go in matches one byte back while a whole
    // one fits before the next `first`; the rest of them, that `first` and
    // the zeros after it go in one match a row back, as zlib's search finds
    // them. (A match to a row further back costs more than the literals.) A
    // row longer than the window has its `first` as a literal.
    const std::size_t end = row * times;
    Keep(end, first, row);
    const bool reach = row <= static_cast<std::size_t>(Window);
    Literal(first);
    Literal(0);
    for (std::size_t at = 2; at < end;) {
        const std::size_t left = end - at;
        const std::size_t offset = at % row;
        // The zeros from here to the next `first` or the end, and whether
        // the byte before is a zero too.
        const std::size_t ahead = offset == 0 ? 0 : std::min(row - offset, left);
        const bool afterZero = offset != 1;
        std::size_t length = 1;
        if (afterZero && (ahead >= MaxMatch || (ahead == left && left >= MinMatch))) {
            length = std::min(ahead, MaxMatch);
            Match(length, 1);
        } else if (reach && at >= row && left >= MinMatch) {
            length = std::min(left, MaxMatch);
            Match(length, row);
        } else if (afterZero && ahead >= MinMatch) {
            length = ahead;
            Match(length, 1);
        } else {
            Literal(offset == 0 ? first : 0);
        }
        at += length;
    }
    anyByte_ = true;
    lastByte_ = 0;
    EndBlock(false);
}

void DeflateStream::EndBlock(bool last)
{
    if (!last && symbols_.size() < BlockSymbols)
        return;
    std::array<std::uint32_t, LiteralCodes> literalCounts{};
    std::array<std::uint32_t, DistanceCodes> distanceCounts{};
    std::uint64_t extraBits = 0;
    for (const Symbol& s : symbols_) {
        if (s.distance == 0) {
            ++literalCounts[s.length];
            continue;
        }
        const std::size_t length = LengthCode(s.length);
        const std::size_t distance = DistanceCode(s.distance);
        ++literalCounts[257 + length];
        ++distanceCounts[distance];
        extraBits += std::uint64_t{LengthExtra[length]} + DistanceExtra[distance];
    }
    literalCounts[EndOfBlock] = 1;

    // The dynamic codes, and the header that gives them.
    std::array<std::uint32_t, LiteralCodes> literalUsed = literalCounts;
    std::array<std::uint32_t, DistanceCodes> distanceUsed = distanceCounts;
    AtLeastTwo(literalUsed);
    AtLeastTwo(distanceUsed);
    const auto literalLengths = CodeLengths(literalUsed, MaxBits);
    const auto distanceLengths = CodeLengths(distanceUsed, MaxBits);
    int literalsSent = LiteralCodes;
    while (literalLengths[static_cast<std::size_t>(literalsSent - 1)] == 0)
        --literalsSent;
    int distancesSent = DistanceCodes;
    while (distancesSent > 1 && distanceLengths[static_cast<std::size_t>(distancesSent - 1)] == 0)
        --distancesSent;
    std::vector<std::uint8_t> allLengths(literalLengths.begin(), literalLengths.begin() + literalsSent);
    allLengths.insert(allLengths.end(), distanceLengths.begin(), distanceLengths.begin() + distancesSent);
    const std::vector<LengthSymbol> header = LengthSymbols(allLengths);
    std::array<std::uint32_t, LengthCodes> headerCounts{};
    for (const LengthSymbol& h : header)
        ++headerCounts[h.symbol];
    AtLeastTwo(headerCounts);
    const auto headerLengths = CodeLengths(headerCounts, MaxLengthBits);
    int headerSent = LengthCodes;
    while (headerSent > 4 && headerLengths[LengthOrder[static_cast<std::size_t>(headerSent - 1)]] == 0)
        --headerSent;

    // Its size against the fixed codes'.
    std::uint64_t dynamicBits = 3 + 5 + 5 + 4 + 3 * static_cast<std::uint64_t>(headerSent) + extraBits;
    for (const LengthSymbol& h : header)
        dynamicBits += headerLengths[h.symbol] + static_cast<std::uint64_t>(RepeatBits(h.symbol));
    const auto fixedLengths = FixedLiteralLengths();
    std::uint64_t fixedBits = 3 + extraBits;
    for (std::size_t i = 0; i < literalCounts.size(); ++i) {
        dynamicBits += std::uint64_t{literalCounts[i]} * literalLengths[i];
        fixedBits += std::uint64_t{literalCounts[i]} * fixedLengths[i];
    }
    for (std::size_t i = 0; i < distanceCounts.size(); ++i) {
        dynamicBits += std::uint64_t{distanceCounts[i]} * distanceLengths[i];
        fixedBits += std::uint64_t{distanceCounts[i]} * 5;
    }

    std::array<std::uint8_t, LiteralCodes> literalBits{};
    std::array<std::uint8_t, DistanceCodes> distanceBits{};
    std::array<std::uint16_t, LiteralCodes> literalCodes{};
    Bits(last ? 1 : 0, 1);
    if (fixedBits <= dynamicBits) {
        Bits(1, 2);
        std::copy_n(fixedLengths.begin(), LiteralCodes, literalBits.begin());
        distanceBits.fill(5);
        // The fixed code's codes come from all its 288 lengths: the two
        // lengths past the last literal code move every 9-bit code.
        const auto fixedCodes = CodesOf(fixedLengths);
        std::copy_n(fixedCodes.begin(), LiteralCodes, literalCodes.begin());
    } else {
        Bits(2, 2);
        Bits(static_cast<std::uint32_t>(literalsSent - 257), 5);
        Bits(static_cast<std::uint32_t>(distancesSent - 1), 5);
        Bits(static_cast<std::uint32_t>(headerSent - 4), 4);
        for (int i = 0; i < headerSent; ++i)
            Bits(headerLengths[LengthOrder[static_cast<std::size_t>(i)]], 3);
        const auto headerCodes = CodesOf(headerLengths);
        for (const LengthSymbol& h : header) {
            Bits(headerCodes[h.symbol], headerLengths[h.symbol]);
            Bits(h.extra, RepeatBits(h.symbol));
        }
        literalBits = literalLengths;
        distanceBits = distanceLengths;
        literalCodes = CodesOf(literalBits);
    }
    const auto distanceCodes = CodesOf(distanceBits);
    for (const Symbol& s : symbols_) {
        if (s.distance == 0) {
            Bits(literalCodes[s.length], literalBits[s.length]);
            continue;
        }
        const std::size_t length = LengthCode(s.length);
        const std::size_t distance = DistanceCode(s.distance);
        Bits(literalCodes[257 + length], literalBits[257 + length]);
        Bits(static_cast<std::uint32_t>(s.length - LengthBase[length]), LengthExtra[length]);
        Bits(distanceCodes[distance], distanceBits[distance]);
        Bits(static_cast<std::uint32_t>(s.distance - DistanceBase[distance]), DistanceExtra[distance]);
    }
    Bits(literalCodes[EndOfBlock], literalBits[EndOfBlock]);
    symbols_.clear();
}

std::vector<std::uint8_t> DeflateStream::Finish()
{
    EndBlock(true);
    if (bitCount_ > 0)
        Bits(0, 8 - bitCount_);
    for (const std::uint32_t part : {adlerB_, adlerA_}) {
        bytes_.push_back(static_cast<std::uint8_t>(part >> 8));
        bytes_.push_back(static_cast<std::uint8_t>(part));
    }
    return std::move(bytes_);
}
