#pragma once

// Reads animations with the decoders of other libraries, as players do:
// giflib's reader with the frames composed by their disposal as browsers
// compose them, and libwebp's own animation decoder. Each gives the frames
// as shown, their times and the loop count; an empty result on failure.

#include "image/Rgba.h"

#include <gif_lib.h>
#include <webp/demux.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PeerAnimation {
    std::vector<RgbaImage> frames;
    std::vector<int> durationsMs;  // GIF: hundredths times 10
    std::optional<int> loop;       // the stored loop count; none when the file has none
};

inline PeerAnimation DecodeGifWithGiflib(const std::string& path)
{
    PeerAnimation out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr)
        return out;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return out;
    }
    RgbaImage canvas;
    canvas.width = gif->SWidth;
    canvas.height = gif->SHeight;
    canvas.pixels.assign(static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height), Rgba{});
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0") {
                const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
                if (data.ByteCount >= 3)
                    out.loop = data.Bytes[1] | data.Bytes[2] << 8;
            }
        }
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &gcb);
        const GifImageDesc& d = image.ImageDesc;
        const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
        const RgbaImage before = canvas;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                if (index == gcb.TransparentColor || map == nullptr || index >= map->ColorCount)
                    continue;
                const GifColorType c = map->Colors[index];
                canvas.at(d.Left + x, d.Top + y) = Rgba{c.Red, c.Green, c.Blue, 255};
            }
        out.frames.push_back(canvas);
        out.durationsMs.push_back(gcb.DelayTime * 10);
        if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
            for (int y = 0; y < d.Height; ++y)
                for (int x = 0; x < d.Width; ++x)
                    canvas.at(d.Left + x, d.Top + y) = Rgba{};
        } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
            canvas = before;
        }
    }
    DGifCloseFile(gif, &error);
    return out;
}

inline PeerAnimation DecodeWebpWithLibwebp(const std::vector<std::uint8_t>& bytes)
{
    PeerAnimation out;
    WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return out;
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (decoder == nullptr)
        return out;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    out.loop = static_cast<int>(info.loop_count);
    int previous = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        std::uint8_t* rgba = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder, &rgba, &timestamp))
            break;
        RgbaImage frame;
        frame.width = static_cast<int>(info.canvas_width);
        frame.height = static_cast<int>(info.canvas_height);
        for (std::size_t i = 0; i < static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height); ++i)
            frame.pixels.push_back({rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]});
        out.frames.push_back(std::move(frame));
        out.durationsMs.push_back(timestamp - previous);  // the decoder gives each frame's end time
        previous = timestamp;
    }
    WebPAnimDecoderDelete(decoder);
    return out;
}

// The frames shown at the start of each of `durationsMs`, from an animation
// that may have joined frames showing the same picture into one.
inline std::vector<RgbaImage> FramesAtTimes(const PeerAnimation& animation, const std::vector<int>& durationsMs)
{
    std::vector<RgbaImage> shown;
    int start = 0;
    for (int duration : durationsMs) {
        int end = 0;
        std::size_t k = 0;
        while (k < animation.frames.size() && (end += animation.durationsMs[k]) <= start)
            ++k;
        if (k < animation.frames.size())
            shown.push_back(animation.frames[k]);
        start += duration;
    }
    return shown;
}
