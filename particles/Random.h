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

// The next byte of the stream; only this changes the state. Inline: every
// moving particle draws one or more a step.
inline std::uint8_t RandomByte(RandomState& state)
{
    // The write index trails the read index by half the table, so every call
    // overwrites an entry that the stream reaches again only 128 calls later.
    if (!state.randomStarted) {
        state.randomWriteIndex = static_cast<std::uint8_t>(state.randomReadIndex + 128);
        state.randomStarted = true;
    }
    const std::uint8_t r = state.randomTable[state.randomReadIndex];
    --state.randomWriteIndex;
    state.randomTable[state.randomWriteIndex] = static_cast<std::uint8_t>(state.randomReadIndex ^ r);
    ++state.randomReadIndex;
    return r;
}
