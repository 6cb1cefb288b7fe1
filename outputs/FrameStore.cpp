/*
 * Packs frames into row-indexed lists of their non-blank pixels and unpacks them again. The first
 * frame added fixes the size for the rest, and both checks come before anything is stored, so a
 * refused frame leaves the store as it was. Frame rebuilds a full image through VisitRow, which
 * relies on the row starts Add records.
 */
#include "outputs/FrameStore.h"

#include "platform/Exception.h"

#include <algorithm>
#include <string>

FrameStore::FrameStore(const std::vector<RgbaImage>& frames)
{
    for (const RgbaImage& frame : frames)
        Add(frame);
}

void FrameStore::Add(const RgbaImage& frame)
{
    if (frames_.empty()) {
        // Later frames need no width test, since they must match the first.
        if (frame.width > MaxWidth)
            throw Exception("a frame of " + std::to_string(frame.width) + " pixels across is wider than the " +
                            std::to_string(MaxWidth) + " that can be kept");
        width_ = frame.width;
        height_ = frame.height;
    } else if (frame.width != width_ || frame.height != height_) {
        throw Exception("the frames of a run must all have one size");
    }
    const std::size_t height = static_cast<std::size_t>(height_);
    Sparse sparse;
    sparse.rowStarts.reserve(height + 1);
    // Counting first lets both lists be reserved once at their final size.
    const auto kept = static_cast<std::size_t>(
        std::count_if(frame.pixels.begin(), frame.pixels.end(), [](const Rgba& p) { return p != Rgba{}; }));
    sparse.columns.reserve(kept);
    sparse.colours.reserve(kept);
    for (int y = 0; y < height_; ++y) {
        // Recorded before the row's pixels are added: rows keeping 2, 0 and 3 pixels give starts
        // 0, 2, 2 and, with the closing entry, 5.
        sparse.rowStarts.push_back(static_cast<std::uint32_t>(sparse.columns.size()));
        const Rgba* row = frame.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
        for (int x = 0; x < width_; ++x)
            if (row[x] != Rgba{}) {
                // The width limit of 256 keeps x at 255 or less, so the cast loses nothing.
                sparse.columns.push_back(static_cast<std::uint8_t>(x));
                sparse.colours.push_back(row[x]);
            }
    }
    // Gives the last row an end, so VisitRow needs no special case.
    sparse.rowStarts.push_back(static_cast<std::uint32_t>(kept));
    frames_.push_back(std::move(sparse));
}

RgbaImage FrameStore::Frame(int i) const
{
    RgbaImage frame;
    frame.width = width_;
    frame.height = height_;
    // Starts wholly blank because VisitRow passes over the pixels that were not kept.
    frame.pixels.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Rgba{});
    for (int y = 0; y < height_; ++y) {
        Rgba* row = frame.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
        VisitRow(i, y, [&](int x, Rgba colour) { row[x] = colour; });
    }
    return frame;
}
