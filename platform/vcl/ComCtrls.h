#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/TrackBarRange.h"

enum class TTickMark { tmBottomRight, tmTopLeft, tmBoth };

// A horizontal slider. Its position always lies within Min..Max (see
// TrackBarRange); OnChange is raised for every change of the position, by the
// user or by a change of the range.
class TTrackBar : public TWinControl {
public:
    explicit TTrackBar(TComponent* AOwner);

    int Min() const { return range_.Min(); }
    int Max() const { return range_.Max(); }
    int Position() const { return range_.Position(); }
    void SetMin(int value);
    void SetMax(int value);
    void SetPosition(int value);

    // A tick mark every Frequency positions, on the side TickMarks names.
    int Frequency() const { return frequency_; }
    void SetFrequency(int frequency);
    TTickMark TickMarks() const { return tickMarks_; }
    void SetTickMarks(TTickMark tickMarks);

    TNotifyEvent OnChange;

private:
    void Show(bool positionMoved);

    TrackBarRange range_;
    int frequency_ = 1;
    TTickMark tickMarks_ = TTickMark::tmBottomRight;
};
