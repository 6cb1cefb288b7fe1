/*
 * Gathers the settings tables, limits and default values of the program into one JSON object, so
 * that the page takes its ranges and start values from the same constants as the C++ code. The
 * table is built afresh on each call from constants and default-constructed settings, and no state
 * is kept between calls. Colours enter it as text through the hex formatter.
 */
#include "web/PageTable.h"

#include "effects/EffectSettings.h"
#include "outputs/AnimationOptions.h"
#include "outputs/OutputKinds.h"
#include "outputs/SpriteSheet.h"
#include "particles/Limits.h"
#include "runloop/Run.h"

#include <cstdio>

using Json = nlohmann::ordered_json;

std::string ColourHex(const Rgba& colour)
{
    // Seven characters and the terminating zero: red 255, green 128, blue 0 gives "#FF8000". Alpha
    // is not written.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.r, colour.g, colour.b);
    return text;
}

Json PageTable()
{
    // Starting from an explicit array makes an empty table come out as [] and not null.
    Json effects = Json::array();
    for (const EffectSetting& e : EffectSettings)
        effects.push_back({{"caption", e.menuCaption},
                           {"english", e.englishName},
                           {"title", e.title},
                           {"paramName", e.paramName},
                           {"paramMin", e.paramMin},
                           {"paramMax", e.paramMax},
                           {"name", e.cliName},
                           {"meaning", e.paramMeaning}});
    Json outputs = Json::array();
    // The start value is looked up by the row's kind, not by its position in the table.
    for (const OutputKindRow& row : OutputKinds)
        outputs.push_back({{"word", row.word},
                           {"caption", row.caption},
                           {"help", row.help},
                           {"series", row.series},
                           {"start", DefaultOutputs[row.kind]}});
    // These three are never changed: their defaults are the start values below, so a new default
    // also moves the page's control.
    const RunSettings run;
    const AnimationOptions animation;
    const SheetSettings sheet;
    // Every entry must stay a pair led by a string, or the library builds an array instead of an
    // object. The start layout uses the enum value as an index, so the word list must keep the
    // enum's order.
    return Json{
        {"effects", effects},
        {"outputs", outputs},
        {"maxSide", MaxImageSide},
        {"maxParticles", MaxForegroundPixels},
        {"framePaceMs", FramePaceMs},
        {"maxLoadSide", PageMaxLoadSide},
        {"maxFileBytes", LoadBoundsOf(Program::Page).maxFileBytes},
        {"sampling", {{"min", MinSamplingRate}, {"max", MaxSamplingRate}, {"start", run.samplingPosition}}},
        {"param", run.param},
        {"effect", static_cast<int>(run.effect)},
        {"scale", {{"min", AnimationOptions::MinScale}, {"max", PageMaxScale}, {"start", animation.scale}}},
        {"delay",
         {{"min", AnimationOptions::MinDelayMs}, {"max", AnimationOptions::MaxDelayMs}, {"start", animation.delayMs}}},
        {"hold", {{"min", 0}, {"max", AnimationOptions::MaxHoldLastMs}, {"start", animation.holdLastMs}}},
        {"loop", {{"min", 0}, {"max", AnimationOptions::MaxLoop}, {"start", animation.loop}}},
        {"gifAlpha", GifAlphaWords},
        {"gifAlphaStart", RowOf(animation.gifAlpha).word},
        {"matteStart", ColourHex(animation.matte)},
        {"sheetLayout", SheetLayoutWords},
        {"sheetLayoutStart", SheetLayoutWords[static_cast<int>(sheet.layout)]},
        {"padding", {{"min", 0}, {"max", MaxSheetPadding}, {"start", sheet.padding}}},
        {"extrudeStart", sheet.extrude}};
}
