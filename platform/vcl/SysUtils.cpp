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

void Abort()
{
    throw EAbort();
}
