#pragma once

#include <cstdint>
#include <string>

// Hexadecimal text with upper-case digits, zero-filled to at least `digits`:
// frame numbers (3 digits), colour values (6).
std::string HexText(std::uint32_t value, int digits);
