#pragma once

#include <array>
#include <cstdint>

// The one random source of the program: a table-driven byte stream that
// starts from a fixed table at process start and is never reseeded, so that
// a picture and its settings always give the same animation at the same
// position of the stream.
std::uint8_t RandomByte();

// The stream's state. Only RandomByte changes it.
struct RandomState {
    std::array<std::uint8_t, 256> randomTable;
    std::uint8_t randomReadIndex;
    std::uint8_t randomWriteIndex;
    bool randomStarted;
};

// Tests only: puts the stream back to its state at process start.
void ResetRandomForTesting();
