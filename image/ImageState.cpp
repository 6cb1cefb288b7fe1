#include "image/ImageState.h"

TBitmap* workBitmap = nullptr;
TBitmap* pristineBitmap = nullptr;
std::int32_t imageWidth = 0;
std::int32_t imageHeight = 0;
TColor bgColor = 0;
std::int32_t effectParam = 0;
std::string frameBasePath;
bool frameTick = false;

void CreateImageState()
{
    // The bitmaps are never replaced or freed: loading loads into them.
    static TBitmap work;
    static TBitmap pristine;
    workBitmap = &work;
    pristineBitmap = &pristine;
    frameBasePath.clear();
}
