#pragma once

#include "effects/EffectSettings.h"
#include "outputs/FrameNames.h"
#include "outputs/FrameOutputs.h"
#include "particles/Engine.h"
#include "particles/Limits.h"
#include "platform/Exception.h"

#include <functional>
#include <string>
#include <vector>

struct RunSettings {
    EffectKind effect = EffectKind::WeatherRight;
    int param = 1;  // effectParam: the parameter slider's position when the run starts
    int samplingPosition =
        DefaultSamplingRate;  // the sampling slider's position, 1 (every 4th drawn step) to 4 (every one)
    FrameOrder order = FrameOrder::Ascending;  // how the frame files are numbered
};

struct RunResult {
    int steps = 0;   // simulation steps made, 0 to 256
    int frames = 0;  // frames written (WriteFrame), 0 to 256
};

// What one run writes, and where.
struct RunOutputs {
    std::string basePath;  // every file's name starts with it (FrameNames)
    OutputSet set = DefaultOutputs;
    AnimationOptions animation;
    // The sheet's frame names and layout; its tag, title and extension are
    // the run's effect and the picture's name.
    SheetSettings sheet;
    bool sync = false;       // every written file durable before Finish returns
    bool findOlder = false;  // name the frames an earlier, longer run left
    bool clean = false;      // and remove them
    // Files that are never older frames, whatever their names: true for the
    // files the caller reads (the pictures of a batch). The run's own
    // picture never is one either way.
    std::function<bool(const std::string& path)> spares;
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

// One run over the picture loaded into an engine, stepped by its caller
// frame by frame; the window, the renderer and the page each drive it in a
// loop of their own:
//
//     Run run(engine, picture, settings, outputs);
//     while (run.Next()) {    // a frame is drawn into engine.workBitmap
//         ... show it, pace it ...
//         run.WriteFrame();   // into every chosen series, kept for the whole-run files
//     }
//     const RunReport report = run.Finish();
//
// Leaving the loop early is a plain break: a run that is destroyed without
// Finish writes no whole-run file. A caller that steps it across calls (the
// page) holds it in place, in a std::optional (emplace) or a unique_ptr.
//
// workBitmap holds the run's frames only while the run draws. The run stops
// drawing when Next() answers false, when a write fails, at Stop() and at
// Finish(), and when it is destroyed, whichever comes first; from then on
// workBitmap holds the picture again (pristineBitmap copied back).
class Run {
public:
    // Checks the settings, clears the pool and emits the chosen effect. A
    // parameter outside the effect's range or a sampling position outside
    // 1 .. 4 is a caller's mistake and throws std::invalid_argument before
    // anything is touched. This run writes nothing: the runs before the one
    // a renderer is asked for, which draw on the same random stream.
    Run(Engine& engine, const RunSettings& settings);
    // The same over the picture loaded from the file `picture`, writing
    // `outputs`. A run that would write over its own picture is refused
    // before anything is touched (Exception).
    Run(Engine& engine, std::string picture, const RunSettings& settings, RunOutputs outputs);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Steps until the next sampled frame is drawn into workBitmap and
    // answers true; false when every particle has died or 256 steps are made
    // (the run then stops drawing), and ever after.
    bool Next();
    // Writes the frame Next() drew as the next frame, 0, 1, ...: each chosen
    // series' file, and the frame kept for the whole-run files. A fault
    // throws RunFailed and stops the run; the files written before stay. At
    // most once per frame (std::logic_error otherwise).
    void WriteFrame();
    // Stops drawing where the run is: the picture is back, and no frame
    // follows. Finish may still write the whole-run files of the frames
    // written so far; a run left without it writes none.
    void Stop();
    // Stops drawing, writes the whole-run files of the frames written, syncs
    // and names or removes older frames as the outputs ask, and answers what
    // was written. A fault throws RunFailed; the files written before stay.
    // Once, and not after a failed write (std::logic_error).
    RunReport Finish();

    int Steps() const { return steps_; }
    int Frames() const { return frames_; }
    const RunOutputs& Outputs() const { return outputs_; }

private:
    RunFailed Failed(const std::string& reason) const;

    Engine& engine_;
    std::string picture_;
    RunSettings settings_;
    RunOutputs outputs_;
    FrameOutputs files_;
    int skipLimit_ = 0;  // drawn steps passed over before one is a frame: 3, 2, 1 or 0
    int skipCount_ = 0;
    int steps_ = 0;
    int frames_ = 0;
    bool drawing_ = true;
    bool framePending_ = false;  // Next() drew a frame that is not written yet
    bool failed_ = false;
    bool finished_ = false;
};

// The message for a run whose outputs named `written` would write over
// `picture`, which the call reads; empty when none of the names is it.
// `owner` is the picture whose run would write them.
std::string OverwritesPicture(const std::string& owner, const std::vector<std::string>& names,
                              const std::string& picture);
