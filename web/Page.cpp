// The page's few entry points into the rooms: the effect table and limits,
// Load, a press on the picture, and Run. The page holds one Engine for its
// lifetime, as the window does, so a second Run continues the random stream
// and the pool. Pictures and outputs live in the module's in-memory file
// system: the page writes a chosen file to /pictures/NAME, a run writes its
// files under /outputs/ with the names the renderer gives them, and the page
// reads them back for download. Every answer is one JSON text.
#include "image/Analysis.h"
#include "image/LoadPicture.h"
#include "outputs/FrameNames.h"
#include "outputs/OutputKinds.h"
#include "platform/PathParts.h"
#include "runloop/Run.h"
#include "web/PageTable.h"
#include "web/StoredZip.h"

#include <emscripten/emscripten.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <new>
#include <string>

using Json = nlohmann::ordered_json;

namespace {

// Where a run writes its files.
const std::string OutputFolder = "/outputs/";

struct Page {
    Engine engine;
    std::string picture;  // the loaded picture's path in the file system; empty before the first load
    PictureAnalysis analysis;
    PixelPoint chosen;
    std::string answer;  // the last answer, kept until the next call
};

Page& ThePage()
{
    static Page* page = new Page();
    return *page;
}

const char* Answer(const Json& doc)
{
    ThePage().answer = doc.dump(-1, ' ', false, Json::error_handler_t::replace);
    return ThePage().answer.c_str();
}

const char* Error(const std::string& message)
{
    return Answer(Json{{"error", message}});
}

Json AnalysisJson(const Page& page)
{
    const Engine& engine = page.engine;
    const PictureAnalysis& a = page.analysis;
    return Json{{"width", engine.imageWidth},
                {"height", engine.imageHeight},
                {"x", page.chosen.x},
                {"y", page.chosen.y},
                {"background", ColorText(a.bgColor)},
                {"count", a.count},
                {"widthTooLarge", a.verdict.widthTooLarge},
                {"heightTooLarge", a.verdict.heightTooLarge},
                {"countOutOfRange", a.verdict.countOutOfRange},
                {"runEnabled", a.verdict.runEnabled},
                {"reason", a.verdict.runEnabled ? "" : MayNotRunReason(engine.workBitmap, a)}};
}

void Choose(Page& page, PixelPoint chosen)
{
    page.chosen = chosen;
    page.analysis = AnalysePicture(page.engine.workBitmap, chosen);
    page.engine.bgColor = page.analysis.bgColor;
}

// The engine's workBitmap as RGBA bytes for the page's canvas.
std::vector<std::uint8_t> CanvasPixels(const Engine& engine)
{
    const BitmapCanvas& canvas = engine.workBitmap.Canvas();
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(engine.imageWidth) * static_cast<std::size_t>(engine.imageHeight) * 4);
    for (int y = 0; y < engine.imageHeight; ++y)
        for (int x = 0; x < engine.imageWidth; ++x) {
            const TColor c = canvas.Pixels(x, y);
            rgba.insert(rgba.end(), {RedOf(c), GreenOf(c), BlueOf(c), 255});
        }
    return rgba;
}

}  // namespace

// Hands a frame to the page: it keeps a copy of the pixels for its canvas.
EM_JS(void, PageShowFrame, (const std::uint8_t* rgba, int width, int height), {
    Module.onFrame(
        new ImageData(new Uint8ClampedArray(HEAPU8.subarray(rgba, rgba + width * height * 4)), width, height));
});

namespace {

// Shows the engine's workBitmap on the page's canvas.
void ShowCanvas(const Engine& engine)
{
    const std::vector<std::uint8_t> rgba = CanvasPixels(engine);
    PageShowFrame(rgba.data(), engine.imageWidth, engine.imageHeight);
}

}  // namespace

extern "C" {

// The effect table, the limits and every range the page's controls use.
EMSCRIPTEN_KEEPALIVE const char* PonyaranTable()
{
    return Answer(PageTable());
}

// Loads the picture at `path` as Load does, with the default background
// pixel; on a fault the page keeps the picture it had.
EMSCRIPTEN_KEEPALIVE const char* PonyaranLoad(const char* path)
{
    Page& page = ThePage();
    try {
        // The engine changes only when the file is read whole: a bad file leaves the picture shown.
        const LoadedPicture loaded = LoadPicture(page.engine, path, LoadBoundsOf(Program::Page));
        page.picture = path;
        page.chosen = loaded.background;
        page.analysis = loaded.analysis;
        const std::vector<std::uint8_t> rgba = CanvasPixels(page.engine);
        PageShowFrame(rgba.data(), page.engine.imageWidth, page.engine.imageHeight);
        return Answer(AnalysisJson(page));
    } catch (const PictureTooLarge& e) {
        return Error(FileNameOf(path) + ": the picture is " + std::to_string(e.Width()) + "x" +
                     std::to_string(e.Height()) + " pixels; the page loads pictures up to " +
                     std::to_string(PageMaxLoadSide) + "x" + std::to_string(PageMaxLoadSide));
    } catch (const std::bad_alloc&) {
        return Error(FileNameOf(path) + ": the picture does not fit the page's memory");
    } catch (const std::exception& e) {
        return Error(e.what());
    }
}

// A press on pixel (x, y) of the picture: its colour becomes the background.
EMSCRIPTEN_KEEPALIVE const char* PonyaranPick(int x, int y)
{
    Page& page = ThePage();
    if (page.picture.empty() || x < 0 || y < 0 || x >= page.engine.imageWidth || y >= page.engine.imageHeight)
        return Error("no pixel of the picture lies there");
    Choose(page, {x, y});
    return Answer(AnalysisJson(page));
}

// Runs the loaded picture with the settings in `request` (JSON: effect,
// param, sampling, descending, scale, gifAlpha, delay, hold, loop), shows
// every frame through the page and writes every output under /outputs/.
// Answers with the files written, each output's files bundled as the page
// offers them.
EMSCRIPTEN_KEEPALIVE const char* PonyaranRun(const char* request)
{
    Page& page = ThePage();
    try {
        if (page.picture.empty() || !page.analysis.verdict.runEnabled)
            return Error("no picture that may run is loaded");
        const Json r = Json::parse(request);
        RunSettings settings;
        const int effect = r.at("effect").get<int>();
        if (effect < 0 || effect >= EffectCount)
            return Error("no such effect");
        settings.effect = static_cast<EffectKind>(effect);
        settings.param = r.at("param").get<int>();
        settings.samplingPosition = r.at("sampling").get<int>();
        settings.order = r.at("descending").get<bool>() ? FrameOrder::Descending : FrameOrder::Ascending;

        RunOutputs outputs;
        // Named as the renderer names them with --out /outputs/.
        outputs.basePath = FrameBaseFor(page.picture, OutputFolder);
        outputs.set = OutputSet::All();
        AnimationOptions& a = outputs.animation;
        a.scale = r.at("scale").get<int>();
        a.delayMs = r.at("delay").get<int>();
        a.holdLastMs = r.at("hold").get<int>();
        a.loop = r.at("loop").get<int>();
        const std::string alpha = r.at("gifAlpha").get<std::string>();
        const auto word = std::find(std::begin(GifAlphaWords), std::end(GifAlphaWords), alpha);
        if (word == std::end(GifAlphaWords))
            return Error("no such GIF alpha rule: " + alpha);
        a.gifAlpha = static_cast<GifAlpha>(word - std::begin(GifAlphaWords));
        if (!ParamInRange(settings.effect, settings.param) || settings.samplingPosition < MinSamplingRate ||
            settings.samplingPosition > MaxSamplingRate || a.scale < AnimationOptions::MinScale ||
            a.scale > PageMaxScale || a.delayMs < AnimationOptions::MinDelayMs ||
            a.delayMs > AnimationOptions::MaxDelayMs || a.holdLastMs < 0 ||
            a.holdLastMs > AnimationOptions::MaxHoldLastMs || a.loop < 0 || a.loop > AnimationOptions::MaxLoop)
            return Error("a setting lies outside its range");

        Run run(page.engine, page.picture, settings, outputs);
        try {
            while (run.Next()) {
                ShowCanvas(page.engine);
                run.WriteFrame();
            }
        } catch (...) {
            // The picture is back, and shown, before the error is told.
            ShowCanvas(page.engine);
            throw;
        }
        ShowCanvas(page.engine);
        const RunReport report = run.Finish();

        // The series go out as one zip each; the whole-run files as they are.
        Json files = Json::array();
        for (const OutputKindRow& row : OutputKinds) {
            std::vector<std::string> paths;
            for (const WrittenFile& file : report.written)
                if (file.kind == row.word)
                    paths.push_back(file.path);
            if (paths.empty())
                continue;
            if (row.series) {
                const std::string zip = outputs.basePath + "_" + row.word + ".zip";
                WriteStoredZip(zip, paths);
                files.push_back({{"kind", row.word}, {"path", zip}, {"members", paths}});
            } else
                for (const std::string& path : paths)
                    files.push_back({{"kind", row.word}, {"path", path}});
        }
        return Answer(Json{{"steps", report.result.steps}, {"frames", report.result.frames}, {"files", files}});
    } catch (const std::bad_alloc&) {
        return Error("the run does not fit the page's memory; a smaller scale needs less");
    } catch (const std::exception& e) {
        return Error(e.what());
    }
}

}  // extern "C"
