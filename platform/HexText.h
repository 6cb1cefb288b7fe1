#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Hexadecimal text with upper-case digits, zero-filled to at least `digits`:
// frame numbers (3 digits), colour values (6).
std::string HexText(std::uint32_t value, int digits);

// The value of hexadecimal text: the digits 0-9 and a-f in either case and
// nothing else (no sign, no "0x", no space). Empty text, any other character
// or a value past 32 bits gives nothing; leading zeros are read as zeros.
std::optional<std::uint32_t> HexValue(std::string_view text);
