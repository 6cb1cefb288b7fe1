// libFuzzer target for loading through a real file: the bytes are written to
// a file, which Bitmap::LoadFromFile and LoadPictureFile (as the window and
// as the renderer bound it) read. Every load either succeeds or throws
// Exception, and the three agree on what they load.
#include "FuzzCaps.h"
#include "image/PictureFile.h"
#include "image/PngReader.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// One file for the whole run, rewritten for each input.
struct ScratchFile {
    std::string path;
    int fd = -1;
    ScratchFile()
    {
        const char* folder = std::getenv("TMPDIR");
        path = std::string(folder != nullptr ? folder : "/tmp") + "/fuzz_load_file_XXXXXX";
        fd = ::mkstemp(path.data());
        if (fd < 0)
            std::abort();
    }
    ~ScratchFile()
    {
        ::close(fd);
        ::unlink(path.c_str());
    }
    void Hold(const std::uint8_t* data, std::size_t size) const
    {
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
            std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ScratchFile file;
    file.Hold(data, size);

    // As the window loads, but up to 2048 pixels a side and within the
    // fuzzing caps: a valid picture of 256 MiB takes tens of seconds in this
    // build.
    Bitmap window;
    LoadBounds windowBounds;
    windowBounds.maxSide = 2048;
    windowBounds.caps = FuzzCaps;
    PictureInfo info;
    bool windowLoaded = true;
    try {
        info = LoadPictureFile(window, file.path, windowBounds);
    } catch (const PictureTooLarge&) {
        return 0;
    } catch (const Exception&) {
        windowLoaded = false;
    }

    Bitmap renderer;
    LoadBounds bounds;
    bounds.maxSide = 192;
    bounds.maxFileBytes = 1 << 20;
    try {
        LoadPictureFile(renderer, file.path, bounds);
        // The bounds only ever refuse; what they let through loads the same.
        if (!windowLoaded || renderer.Pixels() != window.Pixels() || renderer.Width() != window.Width())
            __builtin_trap();
    } catch (const PictureTooLarge& e) {
        if (e.Width() <= *bounds.maxSide && e.Height() <= *bounds.maxSide)
            __builtin_trap();
        if (windowLoaded && (e.Width() != window.Width() || e.Height() != window.Height()))
            __builtin_trap();
    } catch (const Exception&) {
        if (windowLoaded && size <= bounds.maxFileBytes)
            __builtin_trap();
    }

    // The BMP path of LoadPictureFile is LoadFromFile's decoder, which has
    // the default caps; what reaches it here has a header within the
    // window's bounds above.
    if (LooksLikePng(data, size))
        return 0;
    Bitmap bmp;
    try {
        bmp.LoadFromFile(file.path);
    } catch (const BmpError&) {
        if (windowLoaded)
            __builtin_trap();
        return 0;
    }
    if (!windowLoaded || bmp.Pixels() != window.Pixels() || !(bmp.Format() == window.Format()))
        __builtin_trap();
    return 0;
}
