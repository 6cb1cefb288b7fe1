/*
 * Small text helpers for numbers and file names, and the call that raises the silent exception.
 */
#include "platform/vcl/SysUtils.h"

#include "platform/HexText.h"

std::string IntToStr(std::int64_t value)
{
    return std::to_string(value);
}

std::string IntToHex(std::uint32_t value, int digits)
{
    return HexText(value, digits);
}

std::string ExtractFileDir(const std::string& fileName)
{
    const std::size_t separator = fileName.rfind('/');
    if (separator == std::string::npos)
        return {};
    // Only the last separator counts: "a/b/" gives "a/b".
    return separator == 0 ? "/" : fileName.substr(0, separator);
}

void Abort()
{
    throw EAbort();
}
