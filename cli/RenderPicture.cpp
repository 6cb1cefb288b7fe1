#include "cli/RenderPicture.h"

#include "image/Analysis.h"
#include "image/LoadPicture.h"
#include "outputs/FrameNames.h"
#include "particles/Engine.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <system_error>

namespace {

std::string Plural(long n, const std::string& word)
{
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

PictureOutcome Failure(int status, std::string message)
{
    return {status, {}, {}, {}, std::move(message)};
}

using Json = nlohmann::ordered_json;

// One line of JSON. File names need not be UTF-8; their stray bytes become
// U+FFFD. Every character outside printable ASCII is escaped, so that the
// line is safe on a terminal as it is.
std::string JsonLine(const Json& doc)
{
    return doc.dump(-1, ' ', true, Json::error_handler_t::replace);
}

// A failed picture's JSON object: the picture, the status, the error.
Json FailureJson(const std::string& picture, const PictureOutcome& outcome)
{
    return {{"picture", picture}, {"status", outcome.status}, {"error", outcome.error}};
}

// A failed picture's outcome with its JSON line, unless it has one.
PictureOutcome WithFailureJson(const std::string& picture, PictureOutcome outcome)
{
    if (outcome.status != ExitOk && outcome.json.empty())
        outcome.json = JsonLine(FailureJson(picture, outcome));
    return outcome;
}

// "a .. b" for a run of files, or the one file.
std::string Span(const std::vector<std::string>& files, const char* between)
{
    if (files.empty())
        return {};
    return files.size() == 1 ? files.front() : files.front() + between + files.back();
}

// "a … b" for each extension among the older frames, "face_00F.bmp … face_01A.bmp, face_016.png … face_026.png".
std::string OlderSpans(const std::vector<std::string>& older)
{
    std::map<std::string, std::vector<std::string>> byExtension;
    for (const std::string& path : older)
        byExtension[FileExtensionOf(path)].push_back(path);
    std::string text;
    for (const auto& [extension, paths] : byExtension)
        text += (text.empty() ? "" : ", ") + Span(paths, " … ");
    return text;
}

// The written files of one kind, in the order written.
std::vector<std::string> OfKind(const std::vector<WrittenFile>& written, const std::string& kind)
{
    std::vector<std::string> files;
    for (const WrittenFile& file : written)
        if (file.kind == kind)
            files.push_back(file.path);
    return files;
}

// The kinds in the order first written, each once.
std::vector<std::string> KindsOf(const std::vector<WrittenFile>& written)
{
    std::vector<std::string> kinds;
    for (const WrittenFile& file : written)
        if (std::find(kinds.begin(), kinds.end(), file.kind) == kinds.end())
            kinds.push_back(file.kind);
    return kinds;
}

// The files by kind, each kind's in the order written: --json's "files".
Json FilesJson(const std::vector<WrittenFile>& written)
{
    Json files = Json::object();
    for (const std::string& kind : KindsOf(written))
        files[kind] = OfKind(written, kind);
    return files;
}

// Everything known of a finished picture, for the summary line and the JSON object.
struct Finished {
    const std::string& picture;
    const Engine& engine;
    std::int32_t particles;
    const RunResult& result;
    const std::vector<WrittenFile>& written;
    std::string madeFolder;          // the --out folder when this picture made it
    std::vector<std::string> older;  // the older frames that remain, or were removed with --clean
    bool removed = false;
};

std::string Summary(const Finished& f)
{
    std::string line = f.picture + ": " + std::to_string(f.engine.imageWidth) + "x" +
                       std::to_string(f.engine.imageHeight) + ", background " + ColorText(f.engine.bgColor) + ", " +
                       Plural(f.particles, "particle") + ", " + Plural(f.result.frames, "frame") + " written";
    std::vector<std::string> parts;
    for (const std::string& kind : KindsOf(f.written)) {
        // A series as its first and last file, the files of the whole run each.
        const auto row = std::find_if(OutputKinds.begin(), OutputKinds.end(),
                                      [&](const OutputKindRow& r) { return kind == r.word; });
        const std::vector<std::string> files = OfKind(f.written, kind);
        parts.push_back(row != OutputKinds.end() && row->series ? Span(files, " .. ") : Span(files, ", "));
    }
    if (!parts.empty()) {
        line += ": ";
        for (std::size_t i = 0; i < parts.size(); ++i)
            line += (i > 0 ? "; " : "") + parts[i];
    }
    if (!f.madeFolder.empty())
        line += " (made the folder " + f.madeFolder + ")";
    if (f.removed && !f.older.empty())
        line += "; removed " + Plural(static_cast<long>(f.older.size()), "older frame") + ": " + OlderSpans(f.older);
    return line;
}

// The note on the older frames that remain, or empty.
std::string OlderFramesNote(const Finished& f)
{
    if (f.older.empty() || f.removed)
        return {};
    const std::size_t n = f.older.size();
    return std::to_string(n) + (n == 1 ? " older frame remains: " : " older frames remain: ") + OlderSpans(f.older) +
           "; --clean removes " + (n == 1 ? "it" : "them");
}

std::string JsonOf(const Finished& f)
{
    Json doc = Json::object();
    doc["picture"] = f.picture;
    doc["status"] = ExitOk;
    doc["width"] = f.engine.imageWidth;
    doc["height"] = f.engine.imageHeight;
    doc["background"] = ColorText(f.engine.bgColor);
    doc["particles"] = f.particles;
    doc["steps"] = f.result.steps;
    doc["frames"] = f.result.frames;
    doc["files"] = FilesJson(f.written);
    if (!f.madeFolder.empty())
        doc["made_folder"] = f.madeFolder;
    doc[f.removed ? "removed_older_frames" : "older_frames"] = f.older;
    return JsonLine(doc);
}

// The first file that frame `frame` is written to, for the progress line:
// its BMP, else its PNG.
std::string FirstFrameFile(const RunOutputs& outputs, int frame, FrameOrder order)
{
    return SeriesFileName(outputs.set[OutputKind::Bmp] ? OutputKind::Bmp : OutputKind::Png, outputs.basePath, frame,
                          order);
}

// RenderPicture, but a failure without its JSON line.
PictureOutcome Rendered(const std::string& picture, const RenderRequest& request, const FrameProgress& progress)
{
    try {
        // The engine is large (the pool alone is 200 KiB): on the heap, so
        // that worker threads with small stacks can render too.
        auto engine = std::make_unique<Engine>();
        LoadedPicture loaded;
        try {
            // As the Load command does, but a picture too large to run is
            // refused from its header, before its pixels are read.
            loaded = LoadPicture(*engine, picture, LoadBoundsOf(Program::Renderer));
        } catch (const PictureTooLarge& e) {
            return Failure(ExitMayNotRun, picture + ": may not run: " + SizeReason(e.Width(), e.Height()));
        } catch (const Exception& e) {
            return Failure(ExitFailure, e.what());
        }
        PictureAnalysis analysis = loaded.analysis;
        if (request.bgPixel) {
            const PixelPoint p = *request.bgPixel;
            if (p.x < 0 || p.y < 0 || p.x >= engine->imageWidth || p.y >= engine->imageHeight)
                return Failure(ExitUsage, "--bg " + std::to_string(p.x) + "," + std::to_string(p.y) +
                                              " lies outside the " + std::to_string(engine->imageWidth) + "x" +
                                              std::to_string(engine->imageHeight) + " picture");
            analysis = AnalysePicture(engine->workBitmap, p);
            engine->bgColor = analysis.bgColor;
        }
        if (!analysis.verdict.runEnabled)
            return Failure(ExitMayNotRun, picture + ": may not run: " + MayNotRunReason(engine->workBitmap, analysis));

        RunOutputs outputs;
        outputs.basePath = FrameBaseFor(picture, request.out, request.outputs);
        outputs.set = request.outputs;
        outputs.animation = request.animation;
        outputs.sheet = request.sheet;
        outputs.sync = request.sync;
        outputs.findOlder = true;
        outputs.clean = request.clean;
        outputs.waitForBase = request.waiting;
        if (OutIsFolder(request.out))
            outputs.makeFolder = request.out;
        if (!request.spare.empty())
            outputs.spares = [&request](const std::string& path) {
                const std::optional<FileIdentity> identity = IdentityOf(path, Link::Itself);
                return identity && request.spare.count(*identity) != 0;
            };
        std::string madeFolder;
        RunReport report;
        try {
            // The runs before the one asked for draw on the same random stream
            // and pool cursor, as earlier runs in the window do; they write nothing.
            for (int earlier = 1; earlier < request.run; ++earlier) {
                Run run(*engine, request.settings);
                while (run.Next()) {
                }
            }
            // No timer here: a frame never waits.
            Run run(*engine, picture, request.settings, outputs);
            madeFolder = run.MadeFolder();
            while (run.Next()) {
                if (progress)
                    progress(run.Frames() + 1, FirstFrameFile(outputs, run.Frames(), request.settings.order));
                run.WriteFrame();
            }
            report = run.Finish();
        } catch (const RunFailed& e) {
            // The files that stay are listed as a finished run lists them.
            PictureOutcome failed = Failure(ExitFailure, std::string(e.what()) + "; " + e.Stays());
            Json doc = FailureJson(picture, failed);
            doc["files"] = FilesJson(e.Written());
            failed.json = JsonLine(doc);
            return failed;
        } catch (const Exception& e) {
            return Failure(ExitFailure, e.what());
        }

        Finished finished{picture,        *engine,    analysis.count, report.result,
                          report.written, madeFolder, report.older,   report.removed};
        return {ExitOk, Summary(finished), JsonOf(finished), OlderFramesNote(finished), {}};
    } catch (const std::bad_alloc&) {
        return Failure(ExitFailure, picture + ": not enough memory to render the picture");
    } catch (const std::exception& e) {
        return Failure(ExitFailure, picture + ": " + e.what());
    }
}

}  // namespace

PictureOutcome Refused(const std::string& picture, std::string message)
{
    return WithFailureJson(picture, Failure(ExitFailure, std::move(message)));
}

PictureOutcome RenderPicture(const std::string& picture, const RenderRequest& request, const FrameProgress& progress)
{
    return WithFailureJson(picture, Rendered(picture, request, progress));
}
