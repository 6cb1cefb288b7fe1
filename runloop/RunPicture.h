#pragma once

#include "outputs/FrameOutputs.h"
#include "platform/BaseLock.h"
#include "platform/Exception.h"
#include "runloop/RunLoop.h"

#include <functional>
#include <string>
#include <vector>

// What one run writes, and where.
struct RunOutputs {
    std::string basePath;  // every file's name starts with it (FrameNames)
    OutputSet set;
    AnimationOptions animation;
    // The sheet's frame names and layout; its tag, title and extension are
    // the run's effect and the picture's name.
    SheetSettings sheet;
    bool sync = false;       // every written file durable before the run returns
    bool findOlder = false;  // name the frames an earlier, longer run left
    bool clean = false;      // and remove them
    // Files that are never older frames, whatever their names: true for the
    // files the caller reads (the pictures of a batch). The run's own
    // picture never is one either way.
    std::function<bool(const std::string& path)> spares;
    // Told why when another run is writing the files of this base, and the
    // run waits for it to end; unset, such a run is refused (Exception).
    BaseLock::Busy waitForBase;
};

// What a run wrote.
struct RunReport {
    RunResult result;
    std::vector<WrittenFile> written;  // in the order written
    // The frames that an earlier, longer run of the same base left (with
    // findOlder); removed when `removed` is set.
    std::vector<std::string> older;
    bool removed = false;
};

// A run that failed after it began: the reason, and what it leaves on disk
// ("face_000.bmp .. face_00D.bmp stay; face.gif was not written").
class RunFailed : public Exception {
public:
    RunFailed(const std::string& reason, std::string stays) : Exception(reason), stays_(std::move(stays)) {}
    const std::string& Stays() const { return stays_; }

private:
    std::string stays_;
};

// Called before each frame is written, with its number (from 1) and its
// first file's name.
using FrameProgress = std::function<void(int frame, const std::string& name)>;

// The one run of the window, the renderer and the page: over the picture
// loaded into `engine` from the file `picture`, runs `settings` (RunAnimation,
// paced and shown through `callbacks`, whose writeFrame it sets itself) and
// writes `outputs`, then syncs and names or removes older frames as asked.
//
// A run that would write over its own picture, by any path to it, is refused
// before anything is touched (Exception). Only one run at a time writes the
// files of a base (BaseLock): from before the first frame until it returns.
// A fault while writing throws RunFailed; the files written before stay.
// Other exceptions of the callbacks pass on as they are.
RunReport RunPicture(Engine& engine, const std::string& picture, const RunSettings& settings, const RunOutputs& outputs,
                     RunCallbacks callbacks, const FrameProgress& progress = {});

// The message for a run whose outputs named `written` would write over
// `picture`, which the call reads; empty when none of the names is it, by
// any path (SameFileAs).
// `owner` is the picture whose run would write them.
std::string OverwritesPicture(const std::string& owner, const std::vector<std::string>& names,
                              const std::string& picture);
