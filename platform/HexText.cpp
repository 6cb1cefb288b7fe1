/*
 * Builds the text from the lowest four bits up, then pads it with leading zeros.
 */
#include "platform/HexText.h"

std::string HexText(std::uint32_t value, int digits)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string text;
    // The body runs once even for zero, giving "0".
    do {
        text.insert(text.begin(), hexDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    return text;
}
