#include "outputs/WebpFile.h"

#include "platform/Exception.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>
#include <string>

namespace {

struct EncoderDeleter {
    void operator()(WebPAnimEncoder* e) const { WebPAnimEncoderDelete(e); }
};

// Frees the picture's own copy of the pixels on every path out.
struct Picture {
    WebPPicture picture{};
    Picture()
    {
        if (!WebPPictureInit(&picture))
            throw Exception("cannot write the WebP: the library does not match its headers");
    }
    ~Picture() { WebPPictureFree(&picture); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
};

static_assert(sizeof(Rgba) == 4, "the frames are handed to libwebp as RGBA bytes");

std::string ReasonOf(WebPAnimEncoder* encoder)
{
    const char* reason = WebPAnimEncoderGetError(encoder);
    return reason != nullptr && *reason != '\0' ? reason : "the encoder failed";
}

}  // namespace

std::vector<std::uint8_t> EncodeAnimatedWebp(const FrameStore& frames, const AnimationOptions& options)
{
    if (frames.Empty())
        throw Exception("an animated WebP needs at least one frame");
    const int width = frames.Width() * options.scale;
    const int height = frames.Height() * options.scale;

    WebPAnimEncoderOptions animation;
    if (!WebPAnimEncoderOptionsInit(&animation))
        throw Exception("cannot write the WebP: the library does not match its headers");
    animation.anim_params.loop_count = options.loop;  // plays in all; 0 forever
    animation.anim_params.bgcolor = 0x00000000;       // transparent
    animation.allow_mixed = 0;                        // every frame lossless
    std::unique_ptr<WebPAnimEncoder, EncoderDeleter> encoder(WebPAnimEncoderNew(width, height, &animation));
    if (!encoder)
        throw Exception("cannot write the WebP: out of memory");

    WebPConfig config;
    if (!WebPConfigInit(&config))
        throw Exception("cannot write the WebP: the library does not match its headers");
    config.lossless = 1;
    // The colour under a fully transparent pixel is free for the encoder to
    // choose (exact off): keeping it costs about a third more bytes for
    // nothing anyone sees.
    config.exact = 0;
    if (!WebPValidateConfig(&config))
        throw Exception("cannot write the WebP: the encoder refuses its settings");

    // The encoder keeps the canvas it needs; each frame is made whole only
    // while it is added.
    const std::vector<int> durations = FrameDurationsMs(options, frames.Count());
    int timestamp = 0;
    for (int k = 0; k < frames.Count(); ++k) {
        RgbaImage scaled = frames.Frame(k);
        if (options.scale > 1)
            scaled = ScaledUp(scaled, options.scale);
        Picture picture;
        picture.picture.use_argb = 1;
        picture.picture.width = width;
        picture.picture.height = height;
        if (!WebPPictureImportRGBA(&picture.picture, reinterpret_cast<const std::uint8_t*>(scaled.pixels.data()),
                                   width * 4))
            throw Exception("cannot write the WebP: out of memory");
        if (!WebPAnimEncoderAdd(encoder.get(), &picture.picture, timestamp, &config))
            throw Exception("cannot write the WebP: " + ReasonOf(encoder.get()));
        timestamp += durations[static_cast<std::size_t>(k)];
    }
    // The end time gives the last frame its duration.
    if (!WebPAnimEncoderAdd(encoder.get(), nullptr, timestamp, nullptr))
        throw Exception("cannot write the WebP: " + ReasonOf(encoder.get()));

    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(encoder.get(), &data))
        throw Exception("cannot write the WebP: " + ReasonOf(encoder.get()));
    // The encoder still holds every encoded frame: freed before the file is
    // copied out, two copies of the file are held at once instead of three.
    encoder.reset();
    std::vector<std::uint8_t> bytes(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    return bytes;
}
