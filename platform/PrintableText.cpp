#include "platform/PrintableText.h"

#include "platform/HexText.h"

#include <cstddef>
#include <cstdint>

namespace {

// The length of the valid UTF-8 sequence at `at` (overlong forms, surrogates
// and values past U+10FFFF are not valid); 0 when there is none.
std::size_t Utf8Length(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    std::size_t length = 0;
    std::uint32_t low = 0;  // the smallest value a sequence of this length may hold
    std::uint32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        low = 0x80;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = 0x800;
        value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = 0x10000;
        value = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(at + i) & 0x3Fu);
    }
    if (value < low || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

std::string PrintableText(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<std::uint8_t>(text[at]);
        if (c >= 0x20 && c < 0x7F) {
            shown += c == '\\' ? "\\\\" : std::string(1, static_cast<char>(c));
            ++at;
            continue;
        }
        const std::size_t length = c >= 0x80 ? Utf8Length(text, at) : 0;
        // U+0080 to U+009F are control characters too (C2 80 to C2 9F).
        if (length > 0 && !(c == 0xC2 && static_cast<std::uint8_t>(text[at + 1]) < 0xA0)) {
            shown.append(text.substr(at, length));
            at += length;
            continue;
        }
        const std::size_t count = length > 0 ? length : 1;
        for (std::size_t i = 0; i < count; ++i, ++at) {
            const auto b = static_cast<std::uint8_t>(text[at]);
            if (b == '\n')
                shown += "\\n";
            else if (b == '\t')
                shown += "\\t";
            else if (b == '\r')
                shown += "\\r";
            else
                shown += "\\x" + HexText(b, 2);
        }
    }
    return shown;
}
