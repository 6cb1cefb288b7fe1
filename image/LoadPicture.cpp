#include "image/LoadPicture.h"

LoadedPicture LoadPicture(Engine& engine, const std::string& path, const LoadBounds& bounds)
{
    LoadedPicture loaded;
    // Neither bitmap changes unless both are complete, and nothing else of
    // the engine changes before.
    loaded.info = LoadPicturePair(engine.workBitmap, engine.pristineBitmap, path, bounds);
    engine.imageWidth = engine.workBitmap.Width();
    engine.imageHeight = engine.workBitmap.Height();
    // A PNG's transparent pixels are its background; else the bottom-right pixel.
    loaded.background = DefaultBackgroundPixel(engine.workBitmap, loaded.info);
    loaded.analysis = AnalysePicture(engine.workBitmap, loaded.background);
    engine.bgColor = loaded.analysis.bgColor;
    return loaded;
}
