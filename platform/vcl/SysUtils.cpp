#include "platform/vcl/SysUtils.h"

std::string IntToStr(std::int64_t value)
{
    return std::to_string(value);
}

std::string IntToHex(std::uint32_t value, int digits)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), hexDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    return text;
}

std::string ExtractFileDir(const std::string& fileName)
{
    const std::size_t separator = fileName.rfind('/');
    if (separator == std::string::npos)
        return {};
    return separator == 0 ? "/" : fileName.substr(0, separator);
}

void Abort()
{
    throw EAbort();
}
