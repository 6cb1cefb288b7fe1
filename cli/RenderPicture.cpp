#include "cli/RenderPicture.h"

#include "image/Analysis.h"
#include "image/PictureFile.h"
#include "outputs/OlderFrames.h"
#include "particles/Engine.h"
#include "platform/PathParts.h"
#include "platform/AtomicFile.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <system_error>

namespace {

std::string Plural(long n, const std::string& word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

PictureOutcome Failure(int status, std::string message) { return {status, {}, {}, {}, std::move(message)}; }

// The most bytes a picture file may hold here: far more than any picture
// that may run needs, and few enough to keep the renderer small whatever it
// is given.
constexpr std::uint64_t MaxPictureFileBytes = std::uint64_t{8} << 20;

std::string ExtensionOf(const std::string& name)
{
    const auto dot = name.find_last_of("./");
    return dot == std::string::npos || name[dot] == '/' ? std::string() : name.substr(dot);
}

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

// What a run that failed after `error` leaves on disk, from the files it
// wrote: "face_000.bmp .. face_00D.bmp stay; face.gif was not written". A
// file that the error names is not named again.
std::string WhatStays(const OutputSet& set, const std::string& base, const std::vector<WrittenFile>& files,
                      const std::string& error)
{
    std::vector<std::string> written;
    for (const WrittenFile& file : files)
        written.push_back(file.path);
    const std::vector<std::string> whole = {base + ".gif", base + ".webp", base + "_sheet.png", base + "_sheet.json"};
    // The frame series, one per extension, each numbered without gaps in the
    // order it was written; then the files of the whole run.
    std::vector<std::vector<std::string>> series;
    std::vector<std::string> stays;
    for (const std::string& name : written) {
        if (std::find(whole.begin(), whole.end(), name) != whole.end()) {
            stays.push_back(name);
            continue;
        }
        const auto sameKind = [&](const std::vector<std::string>& s) {
            return ExtensionOf(s.front()) == ExtensionOf(name);
        };
        const auto found = std::find_if(series.begin(), series.end(), sameKind);
        if (found == series.end())
            series.push_back({name});
        else
            found->push_back(name);
    }
    std::vector<std::string> parts;
    for (const std::vector<std::string>& s : series)
        parts.push_back(s.size() == 1 ? s.front() : s.front() + " .. " + s.back());
    parts.insert(parts.end(), stays.begin(), stays.end());
    std::string text = parts.empty() ? "no file was written" : Listed(parts) + (written.size() == 1 ? " stays" : " stay");

    std::vector<std::string> missing;
    const bool wanted[] = {set.gif, set.webp, set.sheet, set.sheet};
    for (std::size_t i = 0; i < whole.size(); ++i)
        if (wanted[i] && std::find(written.begin(), written.end(), whole[i]) == written.end() &&
            error.rfind(whole[i] + ": ", 0) != 0)
            missing.push_back(whole[i]);
    if (!missing.empty())
        text += "; " + Listed(missing) + (missing.size() == 1 ? " was" : " were") + " not written";
    return text;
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
        byExtension[path.substr(path.find_last_of('.'))].push_back(path);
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
        const std::vector<std::string> files = OfKind(f.written, kind);
        parts.push_back(kind == "bmp" || kind == "png" ? Span(files, " .. ") : Span(files, ", "));
    }
    if (!parts.empty()) {
        line += ": ";
        for (std::size_t i = 0; i < parts.size(); ++i)
            line += (i > 0 ? "; " : "") + parts[i];
    }
    if (!f.madeFolder.empty())
        line += " (made the folder " + f.madeFolder + ")";
    if (f.removed)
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
    using Json = nlohmann::ordered_json;
    Json files = Json::object();
    for (const std::string& kind : KindsOf(f.written))
        files[kind] = OfKind(f.written, kind);
    Json doc = Json::object();
    doc["picture"] = f.picture;
    doc["width"] = f.engine.imageWidth;
    doc["height"] = f.engine.imageHeight;
    doc["background"] = ColorText(f.engine.bgColor);
    doc["particles"] = f.particles;
    doc["steps"] = f.result.steps;
    doc["frames"] = f.result.frames;
    doc["files"] = std::move(files);
    if (!f.madeFolder.empty())
        doc["made_folder"] = f.madeFolder;
    doc[f.removed ? "removed_older_frames" : "older_frames"] = f.older;
    // File names need not be UTF-8; their stray bytes become U+FFFD.
    return doc.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

bool OutIsFolder(const std::string& out)
{
    if (out.empty())
        return false;
    if (out.back() == '/')
        return true;
    struct stat info {};
    return ::stat(out.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FrameBaseFor(const std::string& picture, const std::string& out)
{
    if (out.empty())
        return FrameBasePathOf(picture);
    if (OutIsFolder(out))
        return out + (out.back() == '/' ? "" : "/") + FrameBasePathOf(FileNameOf(picture));
    return out;
}

PictureOutcome RenderPicture(const std::string& picture, const RenderRequest& request, const FrameProgress& progress)
{
    try {
        // The engine is large (the pool alone is 200 KiB): on the heap, so
        // that worker threads with small stacks can render too.
        auto engine = std::make_unique<Engine>();
        PictureInfo info;
        try {
            // As the Load command does, but a picture too large to run is
            // refused from its header, before its pixels are read.
            LoadBounds bounds;
            bounds.maxSide = MaxImageSide;
            bounds.maxFileBytes = MaxPictureFileBytes;
            info = LoadPicturePair(engine->workBitmap, engine->pristineBitmap, picture, bounds);
        } catch (const PictureTooLarge& e) {
            return Failure(ExitMayNotRun, picture + ": may not run: " + SizeReason(e.Width(), e.Height()));
        } catch (const Exception& e) {
            return Failure(ExitFailure, e.what());
        }
        engine->imageWidth = engine->workBitmap.Width();
        engine->imageHeight = engine->workBitmap.Height();

        PixelPoint from = DefaultBackgroundPixel(engine->workBitmap, info);
        if (request.bgPixel) {
            const PixelPoint p = *request.bgPixel;
            if (p.x < 0 || p.y < 0 || p.x >= engine->imageWidth || p.y >= engine->imageHeight)
                return Failure(ExitUsage, "--bg " + std::to_string(p.x) + "," + std::to_string(p.y) +
                                              " lies outside the " + std::to_string(engine->imageWidth) + "x" +
                                              std::to_string(engine->imageHeight) + " picture");
            from = p;
        }
        const PictureAnalysis analysis = AnalysePicture(engine->workBitmap, from);
        engine->bgColor = analysis.bgColor;
        if (!analysis.verdict.runEnabled)
            return Failure(ExitMayNotRun,
                           picture + ": may not run: " + MayNotRunReason(engine->workBitmap, analysis));

        RunSettings settings = request.settings;
        settings.frameBasePath = FrameBaseFor(picture, request.out);
        std::string madeFolder;
        if (OutIsFolder(request.out)) {
            std::error_code error;
            if (std::filesystem::create_directories(request.out, error))
                madeFolder = request.out;
            if (error)
                return Failure(ExitFailure, request.out + ": cannot make the folder: " + error.message());
        }
        SheetSettings sheet = request.sheet;
        sheet.tag = SettingOf(settings.effect).cliName;
        sheet.title = PictureTitle(picture);
        sheet.extension = PictureExtension(picture);

        // No timer here: a frame never waits.
        RunCallbacks callbacks;
        callbacks.showFrame = [] {};
        callbacks.writeFrame = [](const std::string&) {};

        int written = 0;
        RunResult result;
        FrameOutputs outputs(request.outputs, settings.frameBasePath, request.animation, settings.order, sheet);
        const auto failed = [&](const std::string& message) {
            return Failure(ExitFailure,
                           message + "; " +
                               WhatStays(request.outputs, settings.frameBasePath, outputs.Written(), message));
        };
        try {
            // The runs before the one asked for draw on the same random stream
            // and pool cursor, as earlier runs in the window do; they write nothing.
            for (int run = 1; run < request.run; ++run)
                RunAnimation(*engine, settings, callbacks);

            callbacks.writeFrame = [&](const std::string& name) {
                if (progress)
                    progress(written + 1, name);
                outputs.WriteFrame(*engine, name);
                ++written;
            };
            result = RunAnimation(*engine, settings, callbacks);
            outputs.Finish();
            if (request.sync) {
                std::vector<std::string> paths;
                for (const WrittenFile& file : outputs.Written())
                    paths.push_back(file.path);
                MakeDurable(paths);
            }
        } catch (const Exception& e) {
            return failed(e.what());
        } catch (const std::bad_alloc&) {
            return failed(picture + ": not enough memory to render the picture");
        }

        Finished finished{picture, *engine, analysis.count, result, outputs.Written(), madeFolder, {}, false};
        try {
            finished.older = OlderFrames(settings.frameBasePath, outputs.Written(), picture);
            if (request.clean) {
                RemoveFiles(finished.older);
                finished.removed = true;
            }
        } catch (const Exception& e) {
            return Failure(ExitFailure, e.what());
        }
        return {ExitOk, Summary(finished), JsonOf(finished), OlderFramesNote(finished), {}};
    } catch (const std::bad_alloc&) {
        return Failure(ExitFailure, picture + ": not enough memory to render the picture");
    } catch (const std::exception& e) {
        return Failure(ExitFailure, picture + ": " + e.what());
    }
}
