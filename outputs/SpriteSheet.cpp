#include "outputs/SpriteSheet.h"

#include "platform/Exception.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

nlohmann::json Rect(int x, int y, int w, int h) { return {{"x", x}, {"y", y}, {"w", w}, {"h", h}}; }

} // namespace

RgbaImage ComposeSheet(const std::vector<RgbaImage>& frames)
{
    if (frames.empty())
        throw Exception("a sprite sheet needs at least one frame");
    const int w = frames.front().width;
    const int h = frames.front().height;
    const int count = static_cast<int>(frames.size());
    RgbaImage sheet;
    sheet.width = w * std::min(count, SheetColumns);
    sheet.height = h * ((count + SheetColumns - 1) / SheetColumns);
    sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(sheet.height), Rgba{});
    for (int i = 0; i < count; ++i) {
        const RgbaImage& f = frames[static_cast<std::size_t>(i)];
        if (f.width != w || f.height != h)
            throw Exception("the frames of a sprite sheet must all have one size");
        const int left = (i % SheetColumns) * w;
        const int top = (i / SheetColumns) * h;
        for (int y = 0; y < h; ++y)
            std::copy_n(&f.at(0, y), w, &sheet.at(left, top + y));
    }
    return sheet;
}

std::string SheetJson(const std::vector<std::string>& frameNames, int frameWidth, int frameHeight,
                      const std::string& imageName, int durationMs, int holdLastMs)
{
    const int count = static_cast<int>(frameNames.size());
    nlohmann::json frames = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        const int x = (i % SheetColumns) * frameWidth;
        const int y = (i / SheetColumns) * frameHeight;
        frames.push_back({
            {"filename", frameNames[static_cast<std::size_t>(i)]},
            {"frame", Rect(x, y, frameWidth, frameHeight)},
            {"rotated", false},
            {"trimmed", false},
            {"spriteSourceSize", Rect(0, 0, frameWidth, frameHeight)},
            {"sourceSize", {{"w", frameWidth}, {"h", frameHeight}}},
            {"duration", i + 1 == count ? durationMs + holdLastMs : durationMs},
        });
    }
    const nlohmann::json doc = {
        {"frames", frames},
        {"meta",
         {
             {"app", "ponyaran"},
             {"version", PONYARAN_VERSION},
             {"image", imageName},
             {"format", "RGBA8888"},
             {"size",
              {{"w", frameWidth * std::min(count, SheetColumns)},
               {"h", frameHeight * ((count + SheetColumns - 1) / SheetColumns)}}},
             {"scale", "1"},
             // One tag over every frame and no layers: importers read both.
             {"frameTags", nlohmann::json::array({{{"name", "ponyaran"},
                                                   {"from", 0},
                                                   {"to", std::max(count - 1, 0)},
                                                   {"direction", "forward"}}})},
             {"layers", nlohmann::json::array()},
         }},
    };
    return doc.dump(1) + "\n";
}
