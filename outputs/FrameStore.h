#pragma once

#include "image/Rgba.h"
#include "particles/Limits.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The transparent frames of a run (all of one size), kept sparse until the
// whole-run files are made: of each frame only the pixels that are not
// fully transparent black (not Rgba{}), each as its column and its colour
// (5 bytes), with where each row's pixels begin. A 192 x 192 frame of 4096
// particles then takes 21 KB instead of the 147 KB of its RgbaImage, and a
// run of 256 such frames 5.3 MB.
class FrameStore {
public:
    FrameStore() = default;
    // The frames of `frames`, in order.
    explicit FrameStore(const std::vector<RgbaImage>& frames);

    // The widest frame kept: a column is one byte.
    static constexpr int MaxWidth = 256;
    static_assert(MaxImageSide <= MaxWidth, "a picture's frames must fit the store");

    // Adds `frame` as the next frame. Throws Exception when its size is not
    // that of the frames before, or it is wider than MaxWidth.
    void Add(const RgbaImage& frame);

    int Count() const { return static_cast<int>(frames_.size()); }
    bool Empty() const { return frames_.empty(); }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Frame `i` whole.
    RgbaImage Frame(int i) const;

    // Calls visit(x, colour) for every kept pixel of row `y` of frame `i`,
    // left to right; the pixels it skips are Rgba{}.
    template <class Visit>
    void VisitRow(int i, int y, Visit&& visit) const
    {
        const Sparse& frame = frames_[static_cast<std::size_t>(i)];
        const std::size_t end = frame.rowStarts[static_cast<std::size_t>(y) + 1];
        for (std::size_t k = frame.rowStarts[static_cast<std::size_t>(y)]; k < end; ++k)
            visit(static_cast<int>(frame.columns[k]), frame.colours[k]);
    }

private:
    // Each vector is allocated at its exact size, so a long run holds no
    // spare capacity.
    struct Sparse {
        std::vector<std::uint32_t> rowStarts;  // height + 1: row y's pixels are [rowStarts[y], rowStarts[y + 1])
        std::vector<std::uint8_t> columns;
        std::vector<Rgba> colours;
    };

    int width_ = 0;
    int height_ = 0;
    std::vector<Sparse> frames_;
};
