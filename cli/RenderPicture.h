#pragma once

#include "effects/EffectSettings.h"
#include "image/Analysis.h"
#include "outputs/FrameOutputs.h"
#include "runloop/Run.h"

#include <functional>
#include <optional>
#include <set>
#include <string>

// Exit statuses of the renderer, also per picture.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1;    // the picture cannot be read, a frame cannot be written
inline constexpr int ExitUsage = 2;      // a bad invocation
inline constexpr int ExitMayNotRun = 3;  // the picture was read but the Run rule refuses it

// What the command line asks of every picture.
struct RenderRequest {
    RunSettings settings;               // effect, parameter, rate, order; the base path is per picture
    std::optional<PixelPoint> bgPixel;  // --bg; else the picture's default background pixel
    std::string out;                    // --out: a base path, or a folder (see FramePlace)
    OutputSet outputs = DefaultOutputs;
    AnimationOptions animation;   // --scale, --delay, --hold-last, --loop, --gif-alpha
    SheetSettings sheet;          // --frame-name, --sheet-data; the tag and title are per picture
    int run = 1;                  // --run: the runs before it write nothing
    bool sync = false;            // --sync: every written file durable before success
    bool clean = false;           // --clean: remove the frames an earlier, longer run left
    std::set<std::string> spare;  // places (PlaceOf) that are never older frames: the call's pictures
};

// What became of one picture, and the exit status. On success: the summary
// line for stdout, the same as one JSON object on one line (--json), and a
// note for stderr when older frames remain; else the message for stderr
// (without the program's name) and the JSON object of the failure (picture,
// status, error). A JSON line is printable ASCII: the library escapes every
// other character.
struct PictureOutcome {
    int status = ExitOk;
    std::string summary;
    std::string json;
    std::string note;
    std::string error;
};

// The outcome of a picture that was not started, with `message` (exit 1).
PictureOutcome Refused(const std::string& picture, std::string message);

// Called before each frame is written, with its number (from 1) and its
// first file's name.
using FrameProgress = std::function<void(int frame, const std::string& name)>;

// Loads `picture` into an engine of its own and renders it as a fresh
// program start would: the same files, byte for byte. Never throws for a
// fault of the picture or of writing; the outcome says what happened.
PictureOutcome RenderPicture(const std::string& picture, const RenderRequest& request,
                             const FrameProgress& progress = {});
