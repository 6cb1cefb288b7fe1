#pragma once

#include "platform/Bitmap.h"

#include <cstdint>
#include <string>

// The process-wide state of the loaded picture, shared by loading, the
// particle engine, the effects and the run loop. Everything runs on one
// thread, so nothing here is locked.

// The bitmap that Load fills, that the effects read and the frames are drawn into.
extern TBitmap* workBitmap;
// An untouched copy of the loaded picture; workBitmap is restored from it after a run.
extern TBitmap* pristineBitmap;
extern std::int32_t imageWidth;
extern std::int32_t imageHeight;
extern TColor bgColor;
// The parameter slider's position, taken when a run starts.
extern std::int32_t effectParam;
// The chosen file name less its last four characters.
extern std::string frameBasePath;
// Set by every tick of the frame timer, cleared by the run loop per shown frame.
extern bool frameTick;

// Start-up: creates the two empty bitmaps (once; they live as long as the
// process) and sets frameBasePath to the empty string.
void CreateImageState();
