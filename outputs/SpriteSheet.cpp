#include "outputs/SpriteSheet.h"

#include "platform/Exception.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

nlohmann::ordered_json Rect(int x, int y, int w, int h) { return {{"x", x}, {"y", y}, {"w", w}, {"h", h}}; }

constexpr std::array<std::string_view, 3> Placeholders = {"{title}", "{frame}", "{extension}"};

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

std::string FrameNameProblem(const std::string& format)
{
    bool hasFrame = false;
    for (std::size_t at = format.find_first_of("{}"); at != std::string::npos; at = format.find_first_of("{}", at)) {
        const auto placeholder = std::find_if(Placeholders.begin(), Placeholders.end(), [&](std::string_view p) {
            return format.compare(at, p.size(), p) == 0;
        });
        if (placeholder == Placeholders.end())
            return "has a brace that is not part of {title}, {frame} or {extension} (at character " +
                   std::to_string(at + 1) + ")";
        hasFrame |= *placeholder == "{frame}";
        at += placeholder->size();
    }
    if (!hasFrame)
        return "lacks {frame}, so the frames would not have names of their own";
    return {};
}

std::string SheetFrameName(const SheetSettings& settings, int frame)
{
    // What each of Placeholders stands for, in its order.
    const std::array<std::string, 3> values = {settings.title, std::to_string(frame), settings.extension};
    const std::string& format = settings.frameName;
    std::string name;
    for (std::size_t at = 0; at < format.size();) {
        std::size_t i = 0;
        while (i < Placeholders.size() && format.compare(at, Placeholders[i].size(), Placeholders[i]) != 0)
            ++i;
        if (i < Placeholders.size()) {
            name += values[i];
            at += Placeholders[i].size();
        } else {
            name += format[at++];
        }
    }
    return name;
}

std::string SheetJson(const SheetSettings& settings, int frameCount, int frameWidth, int frameHeight,
                      const std::string& imageName, int durationMs, int holdLastMs, int scale)
{
    // Ordered, so that the frames of the hash layout stay in frame order for
    // readers that walk the object in the file's order.
    using Json = nlohmann::ordered_json;
    Json frames = settings.layout == SheetLayout::Array ? Json::array() : Json::object();
    Json names = Json::array();
    for (int i = 0; i < frameCount; ++i) {
        const std::string name = SheetFrameName(settings, i);
        const int x = (i % SheetColumns) * frameWidth;
        const int y = (i / SheetColumns) * frameHeight;
        Json entry = Json::object();
        if (settings.layout == SheetLayout::Array)
            entry["filename"] = name;
        entry["frame"] = Rect(x, y, frameWidth, frameHeight);
        entry["rotated"] = false;
        entry["trimmed"] = false;
        entry["spriteSourceSize"] = Rect(0, 0, frameWidth, frameHeight);
        entry["sourceSize"] = {{"w", frameWidth}, {"h", frameHeight}};
        entry["duration"] = i + 1 == frameCount ? durationMs + holdLastMs : durationMs;
        if (settings.layout == SheetLayout::Array)
            frames.push_back(std::move(entry));
        else
            frames[name] = std::move(entry);
        names.push_back(name);
    }
    Json tag = Json::object();
    tag["name"] = settings.tag;
    tag["from"] = 0;
    tag["to"] = std::max(frameCount - 1, 0);
    tag["direction"] = "forward";
    tag["color"] = "#000000ff";

    Json meta = Json::object();
    meta["app"] = "ponyaran";
    meta["version"] = PONYARAN_VERSION;
    meta["image"] = imageName;
    meta["format"] = "RGBA8888";
    meta["size"] = {{"w", frameWidth * std::min(frameCount, SheetColumns)},
                    {"h", frameHeight * ((frameCount + SheetColumns - 1) / SheetColumns)}};
    meta["scale"] = std::to_string(scale);
    meta["frameTags"] = Json::array({tag});
    meta["layers"] = Json::array();
    meta["slices"] = Json::array();

    Json doc = Json::object();
    doc["frames"] = std::move(frames);
    doc["meta"] = std::move(meta);
    doc["animations"] = {{settings.tag, std::move(names)}};
    // A title need not be UTF-8; its bytes become U+FFFD rather than an error.
    return doc.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}
