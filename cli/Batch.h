#pragma once

#include "cli/RenderPicture.h"
#include "platform/SameFile.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// What a call may do, worked out from its pictures and its request before
// any picture starts.
struct CallPlan {
    // Why each picture may not start, or empty when it may: its files would
    // overwrite a picture of the call, or take the names of an earlier
    // picture's files.
    std::vector<std::string> refusals;
    // The files of the call's pictures, and of the links among them: no run
    // of the call names or removes them as older frames, by any name.
    std::set<FileIdentity> spare;
};

// Compares every name each picture's run may write with the pictures of the
// call and with the names of the pictures before it.
CallPlan PlanCall(const std::vector<std::string>& pictures, const RenderRequest& request);

// Renders every picture on up to `jobs` worker threads, each picture with an
// engine of its own, and hands each outcome to `report` in input order, as
// soon as it and every picture before it are done. A picture with a refusal
// in `plan` is not started; its outcome is the refusal. `done` is told how
// many pictures are finished, in any order, for a progress count.
void RenderBatch(const std::vector<std::string>& pictures, const RenderRequest& request, const CallPlan& plan, int jobs,
                 const std::function<void(std::size_t index, const PictureOutcome&)>& report,
                 const std::function<void(std::size_t finished)>& done = {});
