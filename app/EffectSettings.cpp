/*
 * Supplies the effects' captions and slider ranges.
 */
#include "app/EffectSettings.h"

// Row order must match menu tags 0 to 3.
const EffectSetting EffectSettings[EffectCount] = {
    {"風化（右）", "風化速度\u3000", 1, 8},
    {"風化（左）", "風化速度\u3000", 1, 8},
    {"蟻地獄\u3000\u3000", "初期角度\u3000", 1, 16},
    {"破\u3000裂\u3000\u3000", "破片規模\u3000", 1, 3},
};
