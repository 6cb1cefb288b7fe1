#pragma once

#include <cstdint>

// What the effect panel shows for one effect, and the parameter slider's range.
struct EffectSetting {
    const char* groupCaption;  // the effect's name: the caption of GroupBox1
    const char* paramCaption;  // the parameter's name: the caption of Label8
    std::int32_t paramMin;
    std::int32_t paramMax;
};

inline constexpr int EffectCount = 4;

// One row per effect, indexed by the effect number (the Effect menu item's
// Tag). Every caption is five full-width characters; full-width spaces
// (U+3000) fill the shorter ones.
extern const EffectSetting EffectSettings[EffectCount];
