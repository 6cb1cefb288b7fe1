#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The four effects; the value is the effect number, the Effect menu item's Tag.
enum class EffectKind { WeatherRight = 0, WeatherLeft = 1, Antlion = 2, Burst = 3 };

inline constexpr int EffectCount = 4;

// Everything known about one effect, in one place: its name in the Effect
// menu, what the effect panel shows, the parameter slider's range (which the
// run loop and the renderer also enforce), and the name the renderer's
// command line uses.
struct EffectSetting {
    const char* menuCaption;  // the Effect menu item
    const char* title;        // the effect's name as the effect panel shows it
    const char* paramName;    // the parameter's name beside its slider
    std::int32_t paramMin;
    std::int32_t paramMax;
    const char* cliName;       // --effect NAME
    const char* paramMeaning;  // what the parameter does, for help texts
    const char* englishName;   // the effect's name in English, which the page shows beside its caption
};

// One row per effect, indexed by the effect number. Every title and
// parameter name is five full-width characters; full-width spaces (U+3000)
// fill the shorter ones.
inline constexpr std::array<EffectSetting, EffectCount> EffectSettings = {{
    {"風化（右）", "風化（右）", "風化速度\u3000", 1, 8, "weather-right", "speed of the front",
     "Weathering, to the right"},
    {"風化（左）", "風化（左）", "風化速度\u3000", 1, 8, "weather-left", "speed of the front",
     "Weathering, to the left"},
    {"蟻地獄", "蟻地獄\u3000\u3000", "初期角度\u3000", 1, 16, "antlion", "starting angle", "Antlion pit"},
    {"破裂", "破\u3000裂\u3000\u3000", "破片規模\u3000", 1, 3, "burst", "fragment size", "Burst"},
}};

constexpr const EffectSetting& SettingOf(EffectKind effect)
{
    return EffectSettings[static_cast<std::size_t>(effect)];
}

// True when `param` lies in the effect's parameter range.
constexpr bool ParamInRange(EffectKind effect, int param)
{
    return param >= SettingOf(effect).paramMin && param <= SettingOf(effect).paramMax;
}
