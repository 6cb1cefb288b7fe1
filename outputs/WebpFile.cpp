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

} // namespace

std::vector<std::uint8_t> EncodeAnimatedWebp(const std::vector<RgbaImage>& frames, const AnimationOptions& options)
{
    if (frames.empty())
        throw Exception("an animated WebP needs at least one frame");
    const int width = frames.front().width * options.scale;
    const int height = frames.front().height * options.scale;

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

    const std::vector<int> durations = FrameDurationsMs(options, static_cast<int>(frames.size()));
    int timestamp = 0;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        if (frames[k].width * options.scale != width || frames[k].height * options.scale != height)
            throw Exception("the frames of a WebP must all have one size");
        const RgbaImage scaled = ScaledUp(frames[k], options.scale);
        Picture picture;
        picture.picture.use_argb = 1;
        picture.picture.width = width;
        picture.picture.height = height;
        if (!WebPPictureImportRGBA(&picture.picture, reinterpret_cast<const std::uint8_t*>(scaled.pixels.data()),
                                   width * 4))
            throw Exception("cannot write the WebP: out of memory");
        if (!WebPAnimEncoderAdd(encoder.get(), &picture.picture, timestamp, &config))
            throw Exception("cannot write the WebP: " + ReasonOf(encoder.get()));
        timestamp += durations[k];
    }
    // The end time gives the last frame its duration.
    if (!WebPAnimEncoderAdd(encoder.get(), nullptr, timestamp, nullptr))
        throw Exception("cannot write the WebP: " + ReasonOf(encoder.get()));

    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(encoder.get(), &data))
        throw Exception("cannot write the WebP: " + ReasonOf(encoder.get()));
    std::vector<std::uint8_t> bytes(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    return bytes;
}
