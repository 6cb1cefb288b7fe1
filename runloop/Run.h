#pragma once

#include "effects/EffectSettings.h"
#include "outputs/FrameNames.h"
#include "outputs/FrameOutputs.h"
#include "particles/Engine.h"
#include "particles/Limits.h"
#include "platform/BaseLock.h"
#include "platform/Exception.h"

#include <functional>
#include <optional>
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
    // Told why when another run is writing the files of this base, and the
    // run waits for it to end; unset, such a run is refused (Exception).
    BaseLock::Busy waitForBase;
    // A folder to make, with its parents, once the run has passed its checks
    // and before it takes the base's lock (the renderer's --out folder); empty
    // for none.
    std::string makeFolder;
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

// A run that failed after it began: the reason (what() is every failure's
// error, parted by "; "), and what it leaves on disk ("face_000.bmp ..
// face_00D.bmp stay; face.gif was not written"), in words and as the list
// of files, as a finished run's report lists them.
class RunFailed : public Exception {
public:
    RunFailed(std::vector<OutputFailure> failures, std::string stays, std::vector<WrittenFile> written);
    const std::string& Stays() const { return stays_; }
    // Each output that could not be made, in the order written; the kind is
    // empty for a fault that is no one output's (syncing, memory).
    const std::vector<OutputFailure>& Failures() const { return failures_; }
    // The files the run wrote, which stay, in the order written.
    const std::vector<WrittenFile>& Written() const { return written_; }

private:
    std::vector<OutputFailure> failures_;
    std::string stays_;
    std::vector<WrittenFile> written_;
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
    // `outputs`. Every bound that the frames' pixels do not decide is
    // checked before anything is touched: a run that would write over its
    // own picture, or give a file a name longer than the system takes, is
    // refused (Exception). A whole-run output that cannot be made from as
    // many frames as the run will show (FramesOfRun), such as a sheet
    // larger than MaxSheetSide, is left out (LeftOut): the others are made,
    // and Finish then fails naming it. When no chosen output is left, the
    // run throws OutputsFailed naming each, and nothing is written. Only
    // one run at a time writes the files of a base (BaseLock): this one from
    // here until it is finished or destroyed.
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
    // was written. Each whole-run output is written on its own: when one
    // fails the others are still written, and then RunFailed names each that
    // failed or was left out and every file that stays (older frames are
    // not removed).
    // Once, and not after a failed write (std::logic_error).
    RunReport Finish();

    int Steps() const { return steps_; }
    int Frames() const { return frames_; }
    // What the run writes: the outputs asked for less those left out.
    const RunOutputs& Outputs() const { return outputs_; }
    // The outputs asked for that the run's frames cannot make, known before
    // the first frame; Finish names them as failed.
    const std::vector<OutputFailure>& LeftOut() const { return leftOut_; }
    // The outputs' makeFolder when this run made it; empty when it was there.
    const std::string& MadeFolder() const { return madeFolder_; }

private:
    RunFailed Failed(std::vector<OutputFailure> failures) const;

    Engine& engine_;
    std::string picture_;
    RunSettings settings_;
    RunOutputs outputs_;
    FrameOutputs files_;
    std::vector<OutputFailure> leftOut_;
    std::string madeFolder_;
    std::optional<BaseLock> lock_;
    int skipLimit_ = 0;  // drawn steps passed over before one is a frame: 3, 2, 1 or 0
    int skipCount_ = 0;
    int steps_ = 0;
    int frames_ = 0;
    bool drawing_ = true;
    bool framePending_ = false;  // Next() drew a frame that is not written yet
    bool failed_ = false;
    bool finished_ = false;
};

// The number of frames that a run of `settings` begun now on `engine` would
// show: the run made on a copy of the engine's pool and random stream,
// stepping without drawing. `engine` is untouched.
int FramesOfRun(const Engine& engine, const RunSettings& settings);

// The message for a run whose outputs named `written` would write over
// `picture`, which the call reads; empty when none of the names is it, by
// any path (SameFileAs). `owner` is the picture whose run would write them.
// When the call reads `picture` through a link, `linkedFrom` is the link's
// name as typed, and the message names that.
std::string OverwritesPicture(const std::string& owner, const std::vector<std::string>& names,
                              const std::string& picture, const std::string& linkedFrom = {});
