#pragma once

// The largest pictures that the picture readers decode, one set for every
// kind of file: a picture is measured against them from its header, before
// anything is allocated for its pixels, so that what a load may allocate and
// how long it may take follow from them.

#include <cstdint>
#include <string>

struct DecoderCaps {
    // Pixels a side.
    std::int64_t maxSide = 32768;
    // Pixels in all: 256 MiB of decoded colour values, 4 bytes each.
    std::uint64_t maxPixels = std::uint64_t{64} << 20;

    // Why a picture of width x height pixels is not decoded under these caps
    // ("the picture is 40000 x 10 pixels, over the 32768 pixels a side that
    // can be loaded"); empty when it is within them.
    std::string Refusal(std::int64_t width, std::int64_t height) const;
};

// What the window loads: any picture of which it can show a corner and in
// which a background may be picked, up to 128 MiB of colour values, so that
// loading any file takes well under a second and the picture and its copy
// take 256 MiB at most.
inline constexpr DecoderCaps WindowCaps{.maxPixels = std::uint64_t{32} << 20};

// A file larger than this cannot hold a picture within the default caps (plus
// a colour profile or a gap); the readers refuse it without reading it.
inline constexpr std::uint64_t MaxDecodedFileBytes = std::uint64_t{512} << 20;
