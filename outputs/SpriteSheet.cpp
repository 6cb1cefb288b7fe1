/*
 * Lays equally sized frames out in a grid, paints that grid one pixel row at a time, and writes
 * the JSON that tells a reader where each frame lies. PlanSheet picks the grid, and both SheetRow
 * and SheetJson take frame positions from the resulting SheetPlan, so picture and data agree as
 * long as both start from the same frame count, sizes and settings. SheetRow needs the scale its
 * plan was made with, whereas SheetJson gets sizes already scaled and plans at 1. Frame names come
 * from a format that FrameNameProblem checks and SheetFrameName expands.
 */
#include "outputs/SpriteSheet.h"

#include "platform/Exception.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace {

nlohmann::ordered_json Rect(int x, int y, int w, int h)
{
    return {{"x", x}, {"y", y}, {"w", w}, {"h", h}};
}

// SheetFrameName pairs these with its values by index, so a new placeholder needs a value at the
// same position there.
constexpr std::array<std::string_view, 3> Placeholders = {"{title}", "{frame}", "{extension}"};

}  // namespace

namespace {

// The plan at `scale`, or nothing when the sheet would be too large.
std::optional<SheetPlan> PlanAt(int frameCount, int frameWidth, int frameHeight, int scale,
                                const SheetSettings& settings)
{
    SheetPlan plan;
    plan.frameCount = frameCount;
    plan.frameWidth = frameWidth * scale;
    plan.frameHeight = frameHeight * scale;
    plan.padding = settings.padding;
    plan.extrude = settings.extrude ? 1 : 0;
    // A cell is the frame, its extruded edge on both sides and the padding after it: 192 pixels
    // with extrusion and padding 2 take 192 + 2 + 2 = 196.
    const long cellW = plan.frameWidth + 2L * plan.extrude + plan.padding;
    const long cellH = plan.frameHeight + 2L * plan.extrude + plan.padding;
    long bestSide = 0;
    for (int columns = 1; columns <= frameCount; ++columns) {
        // Rounded up, so that a partly filled last row counts: 10 frames in 4 columns need 3 rows.
        const int rows = (frameCount + columns - 1) / columns;
        // Each cell brings only the padding after it; the one before the first cell is added here.
        const long width = plan.padding + columns * cellW;
        const long height = plan.padding + rows * cellH;
        // Width grows with the columns, so no later count can fit once one is too wide. Height
        // shrinks instead, so a sheet that is too high is only skipped.
        if (width > MaxSheetSide)
            break;
        if (height > MaxSheetSide)
            continue;
        // Nearest to square: the smallest longer side, then the smaller area.
        const long side = std::max(width, height);
        // Strict comparisons keep the fewer columns on a full tie: 5 frames of 10 x 10 without
        // padding give 20 x 30 at 2 columns and 30 x 20 at 3, and 2 stays.
        if (bestSide == 0 || side < bestSide ||
            (side == bestSide && width * height < static_cast<long>(plan.width) * plan.height)) {
            bestSide = side;
            plan.columns = columns;
            plan.rows = rows;
            plan.width = static_cast<int>(width);
            plan.height = static_cast<int>(height);
        }
    }
    if (bestSide == 0)
        return std::nullopt;
    return plan;
}

}  // namespace

SheetPlan PlanSheet(int frameCount, int frameWidth, int frameHeight, int scale, const SheetSettings& settings)
{
    // Without this, PlanAt would try no column count at all and the error would blame the size of
    // the sheet.
    if (frameCount < 1)
        throw Exception("a sprite sheet needs at least one frame");
    if (const std::optional<SheetPlan> plan = PlanAt(frameCount, frameWidth, frameHeight, scale, settings))
        return *plan;
    std::string message = "the sheet of " + std::to_string(frameCount) + " frames of " +
                          std::to_string(frameWidth * scale) + " x " + std::to_string(frameHeight * scale) +
                          " pixels would be larger than " + std::to_string(MaxSheetSide) + " x " +
                          std::to_string(MaxSheetSide) + " pixels, the largest texture engines take; ";
    // Searches downward with PlanAt, which returns nothing where PlanSheet would throw. At scale 1
    // the search starts at 0 and goes straight to the last message.
    int fits = scale - 1;
    while (fits >= 1 && !PlanAt(frameCount, frameWidth, frameHeight, fits, settings))
        --fits;
    if (fits >= 1)
        message += "--scale " + std::to_string(fits) + " is the largest at which it fits";
    else
        message += "it does not fit even at --scale 1 with this padding";
    throw Exception(message);
}

void SheetRow(const FrameStore& frames, const SheetPlan& plan, int scale, int y, Rgba* row)
{
    // Clears the padding, the pixels VisitRow does not report and the unused cells of the last
    // row, none of which are written below.
    std::fill_n(row, plan.width, Rgba{});
    // Unlike in PlanAt, this height leaves the padding out, so that rows beyond it can be told
    // apart as padding.
    const int cellH = plan.frameHeight + 2 * plan.extrude;
    const int inRows = y - plan.padding;
    // With frame height 4, extrusion 1 and padding 2, cells are 6 high and repeat every 8 rows: y
    // = 0 and 1 lie above the first cell, 2 to 7 in it, and 8 and 9 between cells.
    if (inRows < 0 || inRows % (cellH + plan.padding) >= cellH)
        return;
    // The frame row is clamped in scaled pixels and only then divided by the scale. In the same
    // example at scale 2, y = 2 gives -1, clamped to 0, so row 0; y = 7 gives 4, clamped to 3, so
    // row 1.
    const int cellRow = inRows / (cellH + plan.padding);
    // The row of the frame this row shows; an extruded edge repeats the nearest.
    const int frameY = std::clamp(inRows % (cellH + plan.padding) - plan.extrude, 0, plan.frameHeight - 1) / scale;
    const int lastX = frames.Width() - 1;
    for (int column = 0; column < plan.columns; ++column) {
        const int i = cellRow * plan.columns + column;
        if (i >= plan.frameCount)
            break;
        // Only the kept pixels are drawn over the transparent row, each as
        // `scale` pixels, and once more beside it on an extruded edge.
        Rgba* frame = row + plan.FrameX(i);
        frames.VisitRow(i, frameY, [&](int x, Rgba colour) {
            std::fill_n(frame + static_cast<std::ptrdiff_t>(x) * scale, scale, colour);
            // FrameX already includes the extrusion, so index -1 stays inside the row. As extruded
            // rows above and below the frame pass here too, the corners are filled as well.
            if (plan.extrude != 0 && x == 0)
                frame[-1] = colour;
            if (plan.extrude != 0 && x == lastX)
                frame[plan.frameWidth] = colour;
        });
    }
}

RgbaImage ComposeSheet(const std::vector<RgbaImage>& frames, const SheetSettings& settings)
{
    if (frames.empty())
        throw Exception("a sprite sheet needs at least one frame");
    const int w = frames.front().width;
    const int h = frames.front().height;
    // The plan has a single cell size, so every frame must match the first.
    for (const RgbaImage& f : frames)
        if (f.width != w || f.height != h)
            throw Exception("the frames of a sprite sheet must all have one size");
    const SheetPlan plan = PlanSheet(static_cast<int>(frames.size()), w, h, 1, settings);
    const FrameStore store(frames);
    RgbaImage sheet;
    sheet.width = plan.width;
    sheet.height = plan.height;
    sheet.pixels.resize(static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(sheet.height));
    for (int y = 0; y < sheet.height; ++y)
        SheetRow(store, plan, 1, y, &sheet.at(0, y));
    return sheet;
}

std::string FrameNameProblem(const std::string& format)
{
    bool hasFrame = false;
    for (std::size_t at = format.find_first_of("{}"); at != std::string::npos; at = format.find_first_of("{}", at)) {
        // Comparing near the end of the text uses only what is left, so a cut-off "{fra" is a
        // mismatch, not a range error.
        const auto placeholder = std::find_if(Placeholders.begin(), Placeholders.end(),
                                              [&](std::string_view p) { return format.compare(at, p.size(), p) == 0; });
        if (placeholder == Placeholders.end())
            return "has a brace that is not part of {title}, {frame} or {extension} (at character " +
                   std::to_string(at + 1) + ")";
        hasFrame |= *placeholder == "{frame}";
        // Skips the placeholder's own closing brace, so that only stray ones are reported:
        // "{frame}}" fails at character 8.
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
    // One pass that never rescans inserted text: a title containing "{frame}" stays as it is.
    // "{title}_{frame}" with title "a" and frame 3 gives "a_3"; a brace that starts no placeholder
    // is copied through.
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
    // Planning for at least one frame lets an empty run yield a document with no frames instead of
    // an exception; sizes that cannot fit still throw.
    const SheetPlan plan = PlanSheet(std::max(frameCount, 1), frameWidth, frameHeight, 1, settings);
    for (int i = 0; i < frameCount; ++i) {
        const std::string name = SheetFrameName(settings, i);
        const int x = plan.FrameX(i);
        const int y = plan.FrameY(i);
        Json entry = Json::object();
        if (settings.layout == SheetLayout::Array)
            entry["filename"] = name;
        // The rectangle leaves out the extruded edge, which readers must not show as part of the
        // frame.
        entry["frame"] = Rect(x, y, frameWidth, frameHeight);
        entry["rotated"] = false;
        entry["trimmed"] = false;
        entry["spriteSourceSize"] = Rect(0, 0, frameWidth, frameHeight);
        entry["sourceSize"] = {{"w", frameWidth}, {"h", frameHeight}};
        // With 100 ms a frame and a hold of 500, the last frame gets 600.
        entry["duration"] = i + 1 == frameCount ? durationMs + holdLastMs : durationMs;
        // The hash layout relies on unique names: a repeated one would replace the earlier entry
        // while still being listed twice in names.
        if (settings.layout == SheetLayout::Array)
            frames.push_back(std::move(entry));
        else
            frames[name] = std::move(entry);
        names.push_back(name);
    }
    Json tag = Json::object();
    tag["name"] = settings.tag;
    tag["from"] = 0;
    // The range includes both ends; with no frames it stays at 0 rather than -1.
    tag["to"] = std::max(frameCount - 1, 0);
    tag["direction"] = "forward";
    tag["color"] = "#000000ff";

    Json meta = Json::object();
    meta["app"] = "ponyaran";
    meta["version"] = PONYARAN_VERSION;
    meta["image"] = imageName;
    meta["format"] = "RGBA8888";
    meta["size"] = {{"w", plan.width}, {"h", plan.height}};
    meta["scale"] = std::to_string(scale);
    meta["frameTags"] = Json::array({tag});
    meta["layers"] = Json::array();
    meta["slices"] = Json::array();

    Json doc = Json::object();
    doc["frames"] = std::move(frames);
    doc["meta"] = std::move(meta);
    // The nested braces form an object whose single key is the tag.
    doc["animations"] = {{settings.tag, std::move(names)}};
    // A title need not be UTF-8; its bytes become U+FFFD rather than an error.
    return doc.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}
