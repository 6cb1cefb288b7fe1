#pragma once

// The range and position of a track bar, kept apart from the widget: the
// position always lies within Min..Max. A minimum above the current maximum
// and a maximum below the current minimum are ignored; a range change that
// leaves the position outside moves it to the nearer end.
class TrackBarRange {
public:
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }

    // Each returns true when the position moved.
    bool SetMin(int value);
    bool SetMax(int value);
    bool SetPosition(int value);

private:
    int min_ = 0;
    int max_ = 10;
    int position_ = 0;
};
