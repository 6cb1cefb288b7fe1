#pragma once

#include "outputs/FrameOutputs.h"

#include <string>
#include <vector>

// The frame files that an earlier, longer run of the same base left and this
// run did not overwrite: regular files beside the base that a series this
// run wrote (a file of `written` is of it) names some frame, BASE_NNN.EXT
// with NNN a number from 0 to 256 in that series' own numbering (three
// upper-case hexadecimal digits for BMP, three decimal ones for PNG). Never a file of `written`, never `picture`
// itself, never the frames of another base. The paths start as `basePath`
// does; sorted by name. A folder of up to some thousand names is read whole;
// in a fuller one only those names are looked up.
std::vector<std::string> OlderFrames(const std::string& basePath, const std::vector<WrittenFile>& written,
                                     const std::string& picture);

// Removes the files; throws Exception naming the first that cannot be removed.
void RemoveFiles(const std::vector<std::string>& paths);
