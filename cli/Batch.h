#pragma once

#include "cli/RenderPicture.h"

#include <functional>
#include <string>
#include <vector>

// Renders every picture on up to `jobs` worker threads, each picture with an
// engine of its own, and hands each outcome to `report` in input order, as
// soon as it and every picture before it are done. `done` is told how many
// pictures are finished, in any order, for a progress count.
void RenderBatch(const std::vector<std::string>& pictures, const RenderRequest& request, int jobs,
                 const std::function<void(std::size_t index, const PictureOutcome&)>& report,
                 const std::function<void(std::size_t finished)>& done = {});
