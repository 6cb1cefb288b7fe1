#pragma once

#include "platform/Color.h"

#include <array>
#include <cstdint>

// The fade of a particle's colour toward the background: each channel becomes
// bg - (bg - base) * L / 8, truncated toward zero, for its life L.
inline TColor FadeChannel(TColor base, TColor bg, int shift, std::int32_t L)
{
    const std::int32_t baseK = static_cast<std::int32_t>((base >> shift) & 0xFF);
    const std::int32_t bgK = static_cast<std::int32_t>((bg >> shift) & 0xFF);
    const std::int32_t q = (bgK - baseK) * L / 8;
    return (static_cast<TColor>(bgK - q) & 0xFF) << shift;
}

// The three channels of the fade for lives 2 to 8, worked out once per
// background colour: every moving particle fades every step.
class FadeTable {
public:
    TColor Fade(TColor base, TColor bg, std::int32_t L)
    {
        if (L < kLeast || L > kMost)
            return FadeChannel(base, bg, 0, L) | FadeChannel(base, bg, 8, L) | FadeChannel(base, bg, 16, L);
        if (!filled_ || bg != bg_)
            Fill(bg);
        const auto& byLife = channels_[static_cast<std::size_t>(L - kLeast)];
        return TColor{byLife[0][base & 0xFF]} | TColor{byLife[1][(base >> 8) & 0xFF]} << 8 |
               TColor{byLife[2][(base >> 16) & 0xFF]} << 16;
    }

private:
    static constexpr std::int32_t kLeast = 2;
    static constexpr std::int32_t kMost = 8;

    void Fill(TColor bg)
    {
        for (std::int32_t L = kLeast; L <= kMost; ++L)
            for (int channel = 0; channel < 3; ++channel)
                for (TColor k = 0; k < 256; ++k)
                    channels_[static_cast<std::size_t>(L - kLeast)][static_cast<std::size_t>(channel)][k] =
                        static_cast<std::uint8_t>(FadeChannel(k << (8 * channel), bg, 8 * channel, L) >> (8 * channel));
        bg_ = bg;
        filled_ = true;
    }

    bool filled_ = false;
    TColor bg_ = 0;
    std::array<std::array<std::array<std::uint8_t, 256>, 3>, kMost - kLeast + 1> channels_{};
};
