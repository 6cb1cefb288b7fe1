#pragma once

// Builds small BMP files byte by byte for the reader's tests, so that each
// test can break exactly one field.

#include "platform/Color.h"

#include <cstdint>
#include <optional>
#include <vector>

struct BmpBytes {
    std::uint32_t headerSize = 40;  // 12 writes the OS/2 1.x core header
    std::int32_t width = 2;
    std::int32_t height = 2;  // negative: rows top-down
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 8;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    // Masks written inside a header of 52 bytes or more, else right after it.
    std::vector<std::uint32_t> masks;
    std::uint32_t colorSpace = 0;  // V4 and V5 headers only
    std::vector<TColor> palette;   // 4 bytes an entry, 3 with the core header
    std::vector<std::uint8_t> pixels;
    std::optional<std::uint32_t> dataOffset;  // computed when not given
    std::optional<std::size_t> cutTo;         // keep only this many bytes

    std::vector<std::uint8_t> Build() const
    {
        std::vector<std::uint8_t> b;
        auto u8 = [&b](std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v)); };
        auto u16 = [&](std::uint32_t v) {
            u8(v & 0xFF);
            u8(v >> 8);
        };
        auto u32 = [&](std::uint32_t v) {
            u16(v & 0xFFFF);
            u16(v >> 16);
        };
        const bool core = headerSize == 12;
        const bool masksInside = headerSize >= 52;
        const std::size_t paletteBytes = palette.size() * (core ? 3 : 4);
        const std::size_t offset = 14 + headerSize + (masksInside ? 0 : masks.size() * 4) + paletteBytes;

        u8('B');
        u8('M');
        u32(static_cast<std::uint32_t>(offset + pixels.size()));
        u32(0);
        u32(dataOffset.value_or(static_cast<std::uint32_t>(offset)));

        const std::size_t start = b.size();
        u32(headerSize);
        if (core) {
            u16(static_cast<std::uint32_t>(width));
            u16(static_cast<std::uint32_t>(height));
            u16(planes);
            u16(bitCount);
        } else {
            u32(static_cast<std::uint32_t>(width));
            u32(static_cast<std::uint32_t>(height));
            u16(planes);
            u16(bitCount);
            u32(compression);
            u32(static_cast<std::uint32_t>(pixels.size()));
            u32(2835);
            u32(2835);
            u32(colorsUsed);
            u32(0);
            if (masksInside) {
                for (std::size_t i = 0; i < 4; ++i)
                    u32(i < masks.size() ? masks[i] : 0);
                if (headerSize >= 108)
                    u32(colorSpace);
            }
        }
        // Whatever the header holds beyond the fields above is zero; a header
        // shorter than them is cut (OS/2 2.x headers may be).
        b.resize(start + headerSize, 0);
        if (!masksInside)
            for (const std::uint32_t m : masks)
                u32(m);
        for (const TColor c : palette) {
            u8(BlueOf(c));
            u8(GreenOf(c));
            u8(RedOf(c));
            if (!core)
                u8(0);
        }
        b.insert(b.end(), pixels.begin(), pixels.end());
        if (cutTo && *cutTo < b.size())
            b.resize(*cutTo);
        return b;
    }
};
