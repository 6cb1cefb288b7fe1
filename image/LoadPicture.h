#pragma once

#include "image/Analysis.h"
#include "image/PictureFile.h"
#include "particles/Engine.h"

#include <string>

// What loading a picture into an engine learnt of it.
struct LoadedPicture {
    PictureInfo info;
    PixelPoint background;     // the default background pixel (DefaultBackgroundPixel)
    PictureAnalysis analysis;  // with the colour of that pixel as the background
};

// The one loading step of the window, the renderer and the page: reads the
// picture at `path` into the engine's workBitmap and its copy into
// pristineBitmap, sets the engine's imageWidth and imageHeight to its size,
// and analyses it with its default background pixel, whose colour becomes
// the engine's bgColor. Throws Exception naming the file and the fault
// (PictureTooLarge for a picture over `bounds`); the engine is unchanged then.
LoadedPicture LoadPicture(Engine& engine, const std::string& path, const LoadBounds& bounds);
