#include "platform/Bitmap.h"

// Placeholder until the BMP codec lands.
void TBitmap::LoadFromFile(const std::string& path)
{
    throw Exception(path + ": reading BMP files is not built yet");
}

void TBitmap::LoadFromMemory(const std::uint8_t*, std::size_t, const std::string& name)
{
    throw Exception(name + ": reading BMP files is not built yet");
}

void TBitmap::SaveToFile(const std::string& path) const
{
    throw Exception(path + ": writing BMP files is not built yet");
}

std::vector<std::uint8_t> TBitmap::SaveToMemory() const
{
    throw Exception("writing BMP files is not built yet");
}
