#include "runloop/RunPicture.h"

#include "outputs/OlderFrames.h"
#include "platform/AtomicFile.h"
#include "platform/SameFile.h"

#include <algorithm>
#include <new>

namespace {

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
    // The whole-run files that were asked for, in the order they are written.
    std::vector<std::string> whole;
    std::vector<std::string> wanted;
    for (const OutputKindRow& row : OutputKinds) {
        if (row.series)
            continue;
        for (const std::string& name : WholeRunFileNames(row.kind, base)) {
            whole.push_back(name);
            if (set.*row.chosen)
                wanted.push_back(name);
        }
    }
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
    std::string text =
        parts.empty() ? "no file was written" : Listed(parts) + (written.size() == 1 ? " stays" : " stay");

    std::vector<std::string> missing;
    for (const std::string& name : wanted)
        if (std::find(written.begin(), written.end(), name) == written.end() && error.rfind(name + ": ", 0) != 0)
            missing.push_back(name);
    if (!missing.empty())
        text += "; " + Listed(missing) + (missing.size() == 1 ? " was" : " were") + " not written";
    return text;
}

}  // namespace

std::string OverwritesPicture(const std::string& owner, const std::vector<std::string>& names,
                              const std::string& picture)
{
    const SameFileAs isPicture(picture);
    for (const std::string& name : names) {
        if (!isPicture(name))
            continue;
        const std::string what = isPicture(owner) ? "the picture itself" : "the picture " + picture;
        return owner + ": the output " + name + " would overwrite " + what +
               ", which this call reads; nothing was written";
    }
    return {};
}

RunReport RunPicture(Engine& engine, const std::string& picture, const RunSettings& settings, const RunOutputs& outputs,
                     RunCallbacks callbacks, const FrameProgress& progress)
{
    // No file that a run reads is ever written: refused before anything is touched.
    if (const std::string clash =
            OverwritesPicture(picture, NamesARunMayWrite(outputs.basePath, outputs.set, settings.order), picture);
        !clash.empty())
        throw Exception(clash);
    const BaseLock lock(outputs.basePath, outputs.waitForBase);

    SheetSettings sheet = outputs.sheet;
    sheet.tag = SettingOf(settings.effect).cliName;
    sheet.title = PictureTitle(picture);
    sheet.extension = PictureExtension(picture);

    RunReport report;
    FrameOutputs files(outputs.set, outputs.basePath, outputs.animation, settings.order, sheet);
    // Only what the files do ends a run as failed; whatever the caller's own
    // callbacks throw (the window closing mid-run) passes on as it is.
    const auto failed = [&](const std::string& reason) {
        return RunFailed(reason, WhatStays(outputs.set, outputs.basePath, files.Written(), reason));
    };
    const auto outOfMemory = picture + ": not enough memory to render the picture";
    callbacks.writeFrame = [&](int frame) {
        if (progress)
            progress(frame + 1, outputs.set.bmp ? FrameFileName(outputs.basePath, frame, settings.order)
                                                : PngFrameFileName(outputs.basePath, frame, settings.order));
        try {
            files.WriteFrame(engine);
        } catch (const Exception& e) {
            throw failed(e.what());
        } catch (const std::bad_alloc&) {
            throw failed(outOfMemory);
        }
    };
    report.result = RunAnimation(engine, settings, callbacks);
    try {
        files.Finish();
        if (outputs.sync) {
            std::vector<std::string> paths;
            for (const WrittenFile& file : files.Written())
                paths.push_back(file.path);
            MakeDurable(paths);
        }
    } catch (const Exception& e) {
        throw failed(e.what());
    } catch (const std::bad_alloc&) {
        throw failed(outOfMemory);
    }
    report.written = files.Written();

    if (outputs.findOlder || outputs.clean) {
        report.older = OlderFrames(outputs.basePath, report.written, picture);
        if (outputs.spares)
            std::erase_if(report.older, outputs.spares);
        if (outputs.clean) {
            RemoveFiles(report.older);
            report.removed = true;
        }
    }
    return report;
}
