#pragma once

#include <array>
#include <cstdint>

// The random source: a table-driven byte stream that starts from a fixed
// table and is never reseeded, so that a picture and its settings always give
// the same animation at the same position of the stream.
struct RandomState {
    std::array<std::uint8_t, 256> randomTable;
    std::uint8_t randomReadIndex;
    std::uint8_t randomWriteIndex;
    bool randomStarted;
};

// The stream as it stands at program start.
RandomState RandomStreamStart();

// The next byte of the stream; only this changes the state.
std::uint8_t RandomByte(RandomState& stream);
