/*
 * Keeps a position within min_ and max_, refusing a bound that would cross the other.
 */
#include "platform/vcl/TrackBarRange.h"

#include <algorithm>

bool TrackBarRange::SetMin(int value)
{
    if (value > max_)
        return false;
    min_ = value;
    // The result tells whether the position moved, not whether the bound was stored: at position
    // 5, SetMin(3) stores 3 yet returns false.
    return SetPosition(position_);
}

bool TrackBarRange::SetMax(int value)
{
    if (value < min_)
        return false;
    max_ = value;
    return SetPosition(position_);
}

bool TrackBarRange::SetPosition(int value)
{
    const int clamped = std::clamp(value, min_, max_);
    if (clamped == position_)
        return false;
    position_ = clamped;
    return true;
}
