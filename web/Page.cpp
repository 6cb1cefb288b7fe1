// The page's few entry points into the rooms: the effect and output tables
// and limits, Load, a press on the picture, a run begun and then made one
// frame per call, and a fresh engine. The page holds one Engine until it
// starts over, as the window does, so a second run continues the random
// stream and the pool. The page's worker instantiates the module;
// pictures and outputs live in its in-memory file system: the page writes a
// chosen file to /pictures/NAME, a run writes its files under /outputs/ with
// the names the renderer gives them, and the page reads them back for
// download. Every answer is one JSON text.
#include "image/Analysis.h"
#include "image/LoadPicture.h"
#include "outputs/FrameNames.h"
#include "outputs/OutputKinds.h"
#include "outputs/SpriteSheet.h"
#include "platform/PathParts.h"
#include "runloop/Run.h"
#include "web/PageTable.h"
#include "web/StoredZip.h"

#include <emscripten/emscripten.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>

using Json = nlohmann::ordered_json;

namespace {

// The renderer's largest --run.
constexpr int RendererMaxRun = 100000;

// Where a run writes its files.
const std::string OutputFolder = "/outputs/";

// What decides the frames of a run: two runs of one engine that agree in
// these are the renderer's runs 1, 2, ... of one command.
struct RunKey {
    std::string picture;
    int load = 0;
    int effect = 0;
    int param = 0;
    int sampling = 0;
    int x = 0;
    int y = 0;
    friend bool operator==(const RunKey&, const RunKey&) = default;
};

// A run in progress, made frame by frame.
struct Stepping {
    RunSettings settings;
    AnimationOptions animation;
    SheetSettings sheet;
    OutputSet chosen;
    std::string base;
    std::unique_ptr<Run> run;
};

struct Page {
    Engine engine;
    std::string picture;  // the loaded picture's path in the file system; empty before the first load
    PictureAnalysis analysis;
    PixelPoint chosen;
    PixelPoint defaultPixel;  // where the background is taken from unless a pixel is picked
    int loads = 0;
    int runs = 0;                        // runs made by this engine
    std::optional<RunKey> firstRun;      // what they were made of, while every run agreed
    bool oneCommand = true;              // every run so far is one renderer command's
    std::string answer;                  // the last answer, kept until the next call
    std::unique_ptr<Stepping> stepping;  // the run in progress; ends before the engine
};

// Several pictures rendered with the same settings, each with an engine of
// its own, as one renderer call renders them into one folder: the first
// picture of each frame base keeps it, and every file goes into one zip.
struct Batch {
    bool on = false;
    std::map<std::string, std::string> bases;  // frame base -> the picture that has it
    std::vector<std::string> written;          // every file of the batch so far
};

Batch& TheBatch()
{
    static Batch* batch = new Batch();
    return *batch;
}

std::unique_ptr<Page>& PagePointer()
{
    static std::unique_ptr<Page>* page = new std::unique_ptr<Page>(new Page());
    return *page;
}

Page& ThePage()
{
    return *PagePointer();
}

const char* Answer(const Json& doc)
{
    ThePage().answer = doc.dump(-1, ' ', false, Json::error_handler_t::replace);
    return ThePage().answer.c_str();
}

// `text` as the page says it: a file is named by its name alone, never by
// its place in the module's file system.
std::string InPageWords(std::string text)
{
    for (const std::string& folder : {OutputFolder, std::string("/pictures/")})
        for (auto at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
            text.erase(at, folder.size());
    return text;
}

const char* Error(const std::string& message, const std::string& field = {})
{
    Json doc{{"error", InPageWords(message)}};
    if (!field.empty())
        doc["field"] = field;
    return Answer(doc);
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

// The engine's workBitmap as RGBA bytes for the page's canvas; pixels of
// the colour `transparent` (a PNG's transparent pixels) are left clear, so
// that the page's checkerboard shows through.
std::vector<std::uint8_t> CanvasPixels(const Engine& engine, std::optional<TColor> transparent = std::nullopt)
{
    const BitmapCanvas& canvas = engine.workBitmap.Canvas();
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(engine.imageWidth) * static_cast<std::size_t>(engine.imageHeight) * 4);
    for (int y = 0; y < engine.imageHeight; ++y)
        for (int x = 0; x < engine.imageWidth; ++x) {
            const TColor c = canvas.Pixels(x, y);
            const std::uint8_t alpha = transparent && c == *transparent ? 0 : 255;
            rgba.insert(rgba.end(), {RedOf(c), GreenOf(c), BlueOf(c), alpha});
        }
    return rgba;
}

// True when the file starts as a BMP ("BM") or a PNG (its 8-byte signature) does.
bool LooksLikePicture(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::array<char, 8> head{};
    file.read(head.data(), head.size());
    const auto got = file.gcount();
    static constexpr std::array<unsigned char, 8> Png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got >= 2 && head[0] == 'B' && head[1] == 'M')
        return true;
    return got == 8 && std::equal(Png.begin(), Png.end(), head.begin(),
                                  [](unsigned char p, char h) { return p == static_cast<unsigned char>(h); });
}

// A whole number of the request within [min, max], or the field it came from.
struct Field {
    const char* name;
    int min;
    int max;
};

class BadField : public std::exception {
public:
    explicit BadField(const Field& field) : field_(field) {}
    const Field& Which() const { return field_; }
    const char* what() const noexcept override { return field_.name; }

private:
    Field field_;
};

int WholeNumber(const Json& request, const Field& field)
{
    const auto found = request.find(field.name);
    if (found == request.end() || !found->is_number_integer())
        throw BadField(field);
    const auto value = found->get<long long>();
    if (value < field.min || value > field.max)
        throw BadField(field);
    return static_cast<int>(value);
}

// "RRGGBB", as the renderer's matte:RRGGBB takes a colour.
std::string Hex(const Rgba& colour)
{
    return ColourHex(colour).substr(1);
}

// Whether a sheet of `frames` frames at `scale` is larger than a sheet may be.
bool SheetTooLarge(int frames, int width, int height, int scale, const SheetSettings& sheet)
{
    if (frames < 1)
        return false;
    try {
        PlanSheet(frames, width, height, scale, sheet);
        return false;
    } catch (const Exception&) {
        return true;
    }
}

// The sheet that does not fit, in the page's words, with the largest scale
// at which it would.
std::string SheetDoesNotFit(int frames, int width, int height, int scale, const SheetSettings& sheet)
{
    int fits = 0;
    for (int s = scale - 1; s >= AnimationOptions::MinScale && fits == 0; --s) {
        try {
            PlanSheet(frames, width, height, s, sheet);
            fits = s;
        } catch (const Exception&) {
        }
    }
    std::string text = "The sprite sheet of these " + std::to_string(frames) + " frames does not fit at ×" +
                       std::to_string(scale) + " (a sheet is at most " + std::to_string(MaxSheetSide) + " × " +
                       std::to_string(MaxSheetSide) + " pixels); ";
    return text + (fits > 0 ? "it fits at ×" + std::to_string(fits) + " or smaller." : "it fits at no scale.");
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

// What could not be made, in the page's words: a sheet too large for its
// frames is named with the largest scale at which it fits.
Json FailedInPageWords(const Page& page, const Stepping& s, int frames, const std::vector<OutputFailure>& failures)
{
    Json failed = Json::array();
    for (const OutputFailure& failure : failures) {
        const bool sheetTooLarge =
            failure.kind == RowOf(OutputKind::Sheet).word &&
            SheetTooLarge(frames, page.engine.imageWidth, page.engine.imageHeight, s.animation.scale, s.sheet);
        failed.push_back(
            {{"kind", failure.kind},
             {"message", sheetTooLarge ? SheetDoesNotFit(frames, page.engine.imageWidth, page.engine.imageHeight,
                                                         s.animation.scale, s.sheet)
                                       : InPageWords(failure.error)}});
    }
    return failed;
}

// The answer to the last step of a run: bundles what was written, and says
// what could not be made.
Json FinishedAnswer(Page& page, const RunResult& result, const std::vector<WrittenFile>& written, const Json& failed)
{
    const Stepping& s = *page.stepping;
    const RunSettings& settings = s.settings;
    const AnimationOptions& a = s.animation;
    const SheetSettings& sheet = s.sheet;
    const OutputSet& chosen = s.chosen;
    const std::string& base = s.base;

    // The series go out as one zip each; the whole-run files as they are.
    Json files = Json::array();
    for (const OutputKindRow& row : OutputKinds) {
        std::vector<std::string> paths;
        for (const WrittenFile& file : written)
            if (file.kind == row.word)
                paths.push_back(file.path);
        if (paths.empty())
            continue;
        if (row.series) {
            const std::string zip = SeriesZipName(row.kind, base);
            WriteStoredZip(zip, paths);
            files.push_back({{"kind", row.word}, {"path", zip}, {"members", paths}});
        } else
            for (const std::string& path : paths)
                files.push_back({{"kind", row.word}, {"path", path}});
    }

    // A run of a batch keeps its files for the batch's zip.
    Batch& batch = TheBatch();
    if (batch.on) {
        for (const WrittenFile& file : written)
            batch.written.push_back(file.path);
        return Json{
            {"done", true}, {"run", page.runs}, {"steps", result.steps}, {"frames", result.frames}, {"failed", failed}};
    }

    // Everything the run made, as one zip.
    Json all = nullptr;
    if (!written.empty()) {
        std::vector<std::string> paths;
        for (const WrittenFile& file : written)
            paths.push_back(file.path);
        const std::string zip = RunZipName(base);
        WriteStoredZip(zip, paths);
        all = {{"kind", "all"}, {"path", zip}, {"members", paths}};
    }

    // The renderer's command for these files, while one command makes
    // every run of this engine so far.
    Json command = nullptr;
    if (page.oneCommand && page.runs <= RendererMaxRun) {
        std::string text = "ponyaran-render " + FileNameOf(page.picture);
        text += std::string(" -e ") + SettingOf(settings.effect).cliName + " -p " + std::to_string(settings.param);
        const RunSettings start;
        const AnimationOptions same;
        if (settings.samplingPosition != start.samplingPosition)
            text += " --rate " + std::to_string(settings.samplingPosition);
        if (settings.order == FrameOrder::Descending)
            text += " --order desc";
        if (page.chosen.x != page.defaultPixel.x || page.chosen.y != page.defaultPixel.y)
            text += " --bg " + std::to_string(page.chosen.x) + "," + std::to_string(page.chosen.y);
        if (a.scale != same.scale)
            text += " --scale " + std::to_string(a.scale);
        if (a.delayMs != same.delayMs)
            text += " --delay " + std::to_string(a.delayMs);
        if (a.holdLastMs != same.holdLastMs)
            text += " --hold-last " + std::to_string(a.holdLastMs);
        if (a.loop != same.loop)
            text += " --loop " + std::to_string(a.loop);
        if (chosen[OutputKind::Gif] && a.gifAlpha != same.gifAlpha)
            text += std::string(" --gif-alpha ") + (a.gifAlpha == GifAlpha::Matte
                                                        ? "matte:" + Hex(a.matte)
                                                        : GifAlphaWords[static_cast<std::size_t>(a.gifAlpha)]);
        if (chosen[OutputKind::Sheet]) {
            if (sheet.layout == SheetLayout::Array)
                text += " --sheet-data array";
            if (sheet.padding != 0)
                text += " --sheet-padding " + std::to_string(sheet.padding);
            if (sheet.extrude)
                text += " --sheet-extrude";
        }
        if (page.runs > 1)
            text += " --run " + std::to_string(page.runs);
        std::string formats;
        for (const OutputKindRow& row : OutputKinds)
            if (chosen[row.kind])
                formats += (formats.empty() ? "" : ",") + std::string(row.word);
        command = text + " -f " + formats;
    }
    std::string noFrames;
    if (result.frames == 0)
        noFrames = "The run made no frames: every particle was gone after " + std::to_string(result.steps) +
                   (result.steps == 1 ? " step" : " steps") +
                   ", before the first frame the sampling rate shows; a higher sampling rate shows more steps.";
    return Json{{"done", true},        {"run", page.runs}, {"steps", result.steps}, {"frames", result.frames},
                {"files", files},      {"all", all},       {"failed", failed},      {"command", command},
                {"noFrames", noFrames}};
}

}  // namespace

extern "C" {

// The effect table, the output kinds, the limits and every range the page's
// controls use.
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
        if (!LooksLikePicture(path))
            return Error(FileNameOf(path) + ": not a BMP or PNG picture");
        // The engine changes only when the file is read whole: a bad file leaves the picture shown.
        const LoadedPicture loaded = LoadPicture(page.engine, path, LoadBoundsOf(Program::Page));
        page.picture = path;
        ++page.loads;
        page.defaultPixel = loaded.background;
        page.chosen = loaded.background;
        page.analysis = loaded.analysis;
        const std::vector<std::uint8_t> rgba = CanvasPixels(page.engine, loaded.info.transparentKey);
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

// Begins a run of the loaded picture with the settings in `request` (JSON:
// effect, param, sampling, descending, scale, gifAlpha, matte, delay, hold,
// loop, outputs, sheetLayout, padding, extrude); PonyaranRunStep then makes
// it frame by frame. A setting out of its range is named (field) before
// anything is touched.
EMSCRIPTEN_KEEPALIVE const char* PonyaranRunStart(const char* request)
{
    Page& page = ThePage();
    try {
        page.stepping.reset();
        if (page.picture.empty() || !page.analysis.verdict.runEnabled)
            return Error("no picture that may run is loaded");
        const Json r = Json::parse(request);
        auto s = std::make_unique<Stepping>();
        RunSettings& settings = s->settings;
        const int effect = WholeNumber(r, {"effect", 0, EffectCount - 1});
        settings.effect = static_cast<EffectKind>(effect);
        settings.param =
            WholeNumber(r, {"param", SettingOf(settings.effect).paramMin, SettingOf(settings.effect).paramMax});
        settings.samplingPosition = WholeNumber(r, {"sampling", MinSamplingRate, MaxSamplingRate});
        settings.order = r.value("descending", false) ? FrameOrder::Descending : FrameOrder::Ascending;

        AnimationOptions& a = s->animation;
        a.scale = WholeNumber(r, {"scale", AnimationOptions::MinScale, PageMaxScale});
        a.delayMs = WholeNumber(r, {"delay", AnimationOptions::MinDelayMs, AnimationOptions::MaxDelayMs});
        a.holdLastMs = WholeNumber(r, {"hold", 0, AnimationOptions::MaxHoldLastMs});
        a.loop = WholeNumber(r, {"loop", 0, AnimationOptions::MaxLoop});
        const std::string alpha = r.value("gifAlpha", std::string(GifAlphaWords[0]));
        const auto word = std::find(std::begin(GifAlphaWords), std::end(GifAlphaWords), alpha);
        if (word == std::end(GifAlphaWords))
            return Error("no such GIF alpha rule: " + alpha, "gif-alpha");
        a.gifAlpha = static_cast<GifAlpha>(word - std::begin(GifAlphaWords));
        const std::string matte = r.value("matte", std::string("#000000"));
        unsigned red = 0, green = 0, blue = 0;
        if (matte.size() != 7 || std::sscanf(matte.c_str(), "#%2x%2x%2x", &red, &green, &blue) != 3)
            return Error("the matte colour is not a colour", "matte");
        a.matte = Rgba{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                       static_cast<std::uint8_t>(blue), 255};

        SheetSettings& sheet = s->sheet;
        sheet.layout = r.value("sheetLayout", std::string(SheetLayoutWords[0])) == "array" ? SheetLayout::Array
                                                                                           : SheetLayout::Hash;
        sheet.padding = WholeNumber(r, {"padding", 0, MaxSheetPadding});
        sheet.extrude = r.value("extrude", false);

        OutputSet& chosen = s->chosen;
        chosen = OutputSet{};
        for (const Json& kind : r.at("outputs"))
            for (const OutputKindRow& row : OutputKinds)
                if (kind == row.word)
                    chosen[row.kind] = true;
        if (!chosen.Any())
            return Error("Choose at least one output to make.", "outputs");

        // The run makes each output on its own: one that cannot be made
        // leaves the others, and is named when the run finishes.
        s->base = FrameBaseFor(page.picture, OutputFolder);
        Batch& batch = TheBatch();
        if (batch.on) {
            // Claimed only once the run is made: a picture refused here or
            // by the run writes nothing, and leaves its names to the others.
            if (const auto earlier = batch.bases.find(s->base); earlier != batch.bases.end())
                return Error(FileNameOf(page.picture) + ": the output " +
                             FileNameOf(NamesARunMayWrite(s->base, chosen, settings.order).front()) +
                             " is also an output of " + FileNameOf(earlier->second) +
                             ", an earlier picture of this call; nothing was written");
        }
        RunOutputs outputs;
        outputs.basePath = s->base;
        outputs.animation = a;
        outputs.sheet = sheet;
        outputs.set = chosen;
        try {
            s->run = std::make_unique<Run>(page.engine, page.picture, settings, outputs);
        } catch (const OutputsFailed& e) {
            // Not one chosen output can be made from this run's frames.
            std::string message;
            for (const Json& failure : FailedInPageWords(page, *s, FramesOfRun(page.engine, settings), e.Failures()))
                message += (message.empty() ? "" : " ") + failure.at("message").get<std::string>();
            return Error(message + " Nothing was made.");
        }
        if (batch.on)
            batch.bases.emplace(s->base, page.picture);

        const RunKey key{page.picture,  page.loads,   effect, settings.param, settings.samplingPosition,
                         page.chosen.x, page.chosen.y};
        ++page.runs;
        if (!page.firstRun)
            page.firstRun = key;
        else if (!(*page.firstRun == key))
            page.oneCommand = false;
        page.stepping = std::move(s);
        return Answer(Json{{"run", page.runs}});
    } catch (const BadField& e) {
        return Error("a setting lies outside its range", e.Which().name);
    } catch (const std::bad_alloc&) {
        page.stepping.reset();
        return Error("The run does not fit the page's memory; a smaller scale needs less.");
    } catch (const std::exception& e) {
        page.stepping.reset();
        return Error(e.what());
    }
}

// Makes the next frame of the run begun: shows it and writes it to every
// chosen output (frame: true, with the frames and steps so far); after the
// last, shows the picture again and makes the whole-run files (done: true,
// with the files written, each series bundled as one zip, what could not be
// made, the run's number and the renderer's command for the same files).
EMSCRIPTEN_KEEPALIVE const char* PonyaranRunStep()
{
    Page& page = ThePage();
    if (!page.stepping)
        return Error("no run is in progress");
    Stepping& s = *page.stepping;
    try {
        if (s.run->Next()) {
            ShowCanvas(page.engine);
            s.run->WriteFrame();
            return Answer(Json{{"frame", true}, {"frames", s.run->Frames()}, {"steps", s.run->Steps()}});
        }
        ShowCanvas(page.engine);
        const RunResult result{s.run->Steps(), s.run->Frames()};
        Json answer;
        try {
            const RunReport report = s.run->Finish();
            answer = FinishedAnswer(page, result, report.written, Json::array());
        } catch (const RunFailed& e) {
            // The outputs that could be made are offered, the others named.
            answer = FinishedAnswer(page, result, e.Written(), FailedInPageWords(page, s, result.frames, e.Failures()));
        }
        page.stepping.reset();
        return Answer(answer);
    } catch (const std::bad_alloc&) {
        // A run that stopped part way leaves the engine where no renderer command does.
        page.stepping.reset();
        page.oneCommand = false;
        ShowCanvas(page.engine);
        return Error("The run does not fit the page's memory; a smaller scale needs less.");
    } catch (const std::exception& e) {
        page.stepping.reset();
        page.oneCommand = false;
        ShowCanvas(page.engine);
        return Error(e.what());
    }
}

// Ends the run in progress between two frames: nothing more is written and
// the picture is back. The engine goes on from where the run stopped, which
// no renderer command repeats.
EMSCRIPTEN_KEEPALIVE const char* PonyaranRunCancel()
{
    Page& page = ThePage();
    if (page.stepping) {
        page.stepping.reset();
        page.oneCommand = false;
    }
    return Answer(Json::object());
}

// Begins a batch of several pictures: each run until PonyaranBatchEnd keeps
// its files for the batch's one zip, and a picture whose files would take
// the names of an earlier picture's is refused.
EMSCRIPTEN_KEEPALIVE const char* PonyaranBatchBegin()
{
    TheBatch() = Batch{};
    TheBatch().on = true;
    return Answer(Json::object());
}

// Ends the batch: writes every file of its runs into one zip (path,
// members), or nothing when `keep` is 0 (a cancelled batch).
EMSCRIPTEN_KEEPALIVE const char* PonyaranBatchEnd(int keep)
{
    Batch batch = std::move(TheBatch());
    TheBatch() = Batch{};
    try {
        if (keep == 0 || batch.written.empty())
            return Answer(Json{{"members", batch.written}});
        const std::string zip = OutputFolder + "pictures.zip";
        WriteStoredZip(zip, batch.written);
        return Answer(Json{{"path", zip}, {"members", batch.written}});
    } catch (const std::exception& e) {
        return Error(e.what());
    }
}

// Begins a fresh engine, as a newly opened page has: the next run is run 1
// again. The picture stays loaded, with the background pixel chosen.
EMSCRIPTEN_KEEPALIVE const char* PonyaranStartOver()
{
    const std::string picture = ThePage().picture;
    const PixelPoint chosen = ThePage().chosen;
    PagePointer() = std::make_unique<Page>();
    if (picture.empty())
        return Answer(Json::object());
    const char* loaded = PonyaranLoad(picture.c_str());
    Page& page = ThePage();
    if (page.picture.empty())
        return loaded;
    Choose(page, chosen);
    return Answer(AnalysisJson(page));
}

}  // extern "C"
