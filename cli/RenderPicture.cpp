#include "cli/RenderPicture.h"

#include "image/Analysis.h"
#include "image/PictureFile.h"
#include "particles/Engine.h"
#include "platform/AtomicFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

namespace {

std::string Plural(long n, const std::string& word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

std::string FileNameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

PictureOutcome Failure(int status, std::string message) { return {status, {}, std::move(message)}; }

std::string Summary(const std::string& picture, const Engine& engine, std::int32_t count, const RunResult& result,
                    const OutputSet& outputs, const std::string& base)
{
    std::string line = picture + ": " + std::to_string(engine.imageWidth) + "x" + std::to_string(engine.imageHeight) +
                       ", background " + ColorText(engine.bgColor) + ", " + Plural(count, "particle") + ", " +
                       Plural(result.frames, "frame") + " written";
    if (result.frames == 0)
        return line;
    std::vector<std::string> files;
    if (outputs.bmp)
        files.push_back(result.firstFile + " .. " + result.lastFile);
    if (outputs.png)
        files.push_back(WithExtension(result.firstFile, ".png") + " .. " + WithExtension(result.lastFile, ".png"));
    if (outputs.gif)
        files.push_back(base + ".gif");
    if (outputs.webp)
        files.push_back(base + ".webp");
    if (outputs.sheet)
        files.push_back(base + "_sheet.png, " + base + "_sheet.json");
    line += ": ";
    for (std::size_t i = 0; i < files.size(); ++i)
        line += (i > 0 ? "; " : "") + files[i];
    return line;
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
            // As the Load command does: two separate reads of the file.
            info = LoadPicturePair(engine->workBitmap, engine->pristineBitmap, picture);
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
        if (OutIsFolder(request.out)) {
            std::error_code error;
            std::filesystem::create_directories(request.out, error);
            if (error)
                return Failure(ExitFailure, request.out + ": cannot make the folder: " + error.message());
        }

        // No timer here: a frame never waits.
        RunCallbacks callbacks;
        callbacks.showFrame = [] {};
        callbacks.writeFrame = [](const std::string&) {};

        int written = 0;
        RunResult result;
        try {
            // The runs before the one asked for draw on the same random stream
            // and pool cursor, as earlier runs in the window do; they write nothing.
            for (int run = 1; run < request.run; ++run)
                RunAnimation(*engine, settings, callbacks);

            FrameOutputs outputs(request.outputs, settings.frameBasePath, request.animation);
            callbacks.writeFrame = [&](const std::string& name) {
                if (progress)
                    progress(written + 1, name);
                outputs.WriteFrame(*engine, name);
                ++written;
            };
            result = RunAnimation(*engine, settings, callbacks);
            outputs.Finish();
            if (request.sync)
                MakeDurable(outputs.Written());
        } catch (const Exception& e) {
            std::string message = e.what();
            if (written > 0)
                message += "; the " + Plural(written, "frame") + " written before stay";
            return Failure(ExitFailure, message);
        }
        return {ExitOk, Summary(picture, *engine, analysis.count, result, request.outputs, settings.frameBasePath), {}};
    } catch (const std::bad_alloc&) {
        return Failure(ExitFailure, picture + ": not enough memory to render the picture");
    } catch (const std::exception& e) {
        return Failure(ExitFailure, picture + ": " + e.what());
    }
}
