#pragma once

#include "platform/Exception.h"

#include <cstdint>
#include <string>

// Decimal text of a number.
std::string IntToStr(std::int64_t value);

// Hexadecimal text with upper-case digits, zero-filled to at least `digits`.
std::string IntToHex(std::uint32_t value, int digits);

// The folder part of a file name, without the separator after it: "pics"
// for "pics/face.bmp", "/" for "/face.bmp", empty for a bare "face.bmp".
std::string ExtractFileDir(const std::string& fileName);

// The silent exception: it ends the handler that raised it like any other
// error, but the application shows no message for it.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

// Throws EAbort.
[[noreturn]] void Abort();
