/*
 * Puts a forwarding function in front of each library function named here, so that the first call
 * opens the library and finds the address and later calls go straight through a stored pointer.
 * The pointer is a static inside the forwarder; its initialiser runs Resolved, which takes the
 * handle from the library's tag type and hands it to FunctionOf, so a library is open before a
 * name is looked up in it. A failure at either step leaves the forwarder as an Exception, so a
 * caller can meet one from a plain C function. The static then stays uninitialised and the next
 * call tries again.
 */
#include "platform/LibraryOnDemand.h"

#include "platform/Exception.h"

#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

// The image libraries (libpng, zlib, libwebp and libwebpmux) are opened the
// first time one of their functions is called, not when a program starts: a
// render that writes only BMP frames never loads them, and having the
// dynamic loader map and relocate four libraries costs such a render about
// a tenth of its processor time. Every function of theirs that the programs
// call is defined here under its own name and passes the call on to the
// library's own. Each definition follows the library's declaration in its
// header, so a signature that differs does not compile; a function that is
// called but missing here makes the programs' link fail.

void* OpenLibrary(const char* soname)
{
    // RTLD_NOW binds the functions the library itself needs while it is being opened, so an unmet
    // one gives null here and not a failure in the middle of a picture. RTLD_LOCAL keeps its
    // symbols from being used to satisfy libraries that are loaded later.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // Reading dlerror also clears it: a second call would give null. So the text is fetched
        // once, before any other dl call, and kept for both the test and the message. A
        // std::string must not be built from null, hence the fallback words.
        const char* why = dlerror();
        throw Exception(std::string("cannot load the library ") + soname + ": " +
                        (why != nullptr ? why : "the dynamic loader gives no reason"));
    }
    // The handle is never closed. The forwarders keep addresses inside the library for the life of
    // the process, and a dlclose would leave them pointing at unmapped code.
    return library;
}

// Looks up one symbol in a handle that OpenLibrary returned. The soname plays no part in the
// search and serves only the message, so it has to be the one the handle was opened with.
void* FunctionOf(void* library, const char* soname, const char* name)
{
    // Drops an error left by some earlier dl call. Otherwise a symbol that is found but has a null
    // address would be reported with that older, unrelated text.
    dlerror();
    // Searching through the handle looks in the library and what it depends on, not in the
    // program. That matters because the program defines the same names: a search of the global
    // scope could find the forwarder itself, which would then call itself without end.
    void* function = dlsym(library, name);
    // For dlsym alone null is not proof of failure, since a symbol may have that value. Here the
    // address is going to be called, so null is refused in both cases; in the second one dlerror
    // has nothing to say and the message ends in "it is null".
    if (function == nullptr) {
        const char* why = dlerror();
        throw Exception(std::string("the library ") + soname + " has no function " + name + ": " +
                        (why != nullptr ? why : "it is null"));
    }
    return function;
}

namespace {

// Each library is opened once, by the first call into it from any thread.
#define LIBRARY(Name, soname)                                                                                          \
    struct Name {                                                                                                      \
        static constexpr const char* Soname = soname;                                                                  \
        static void* Handle()                                                                                          \
        {                                                                                                              \
            static void* const library = OpenLibrary(Soname);                                                          \
            return library;                                                                                            \
        }                                                                                                              \
    };
// Each line makes a separate type, and so a separate static handle: a call to crc32 opens the Zlib
// library and leaves the Webp one alone. Threads that arrive together at a first call wait for the
// one that runs dlopen, and if it throws, the next of them tries again. The macros must expand to
// constants such as string literals, because Soname is constexpr.
LIBRARY(Png, PONYARAN_LIBPNG_SONAME)
LIBRARY(Zlib, PONYARAN_ZLIB_SONAME)
LIBRARY(Webp, PONYARAN_LIBWEBP_SONAME)
LIBRARY(WebpMux, PONYARAN_LIBWEBPMUX_SONAME)
#undef LIBRARY

template <class Function>
struct ReturnOf;
// Takes the return type out of a function type, so that FORWARD need not be told it:
// decltype(crc32) is uLong(uLong, const Bytef*, uInt), which gives uLong. For a void function the
// macro's return of a void expression is legal, so one macro serves both. A signature ending in an
// ellipsis does not match, finds only the undefined primary template and fails to compile; its
// arguments could not be passed on this way either.
template <class R, class... Arguments>
struct ReturnOf<R(Arguments...)> {
    using Type = R;
};

// Function is a function type, not a pointer, and has to be written out by the caller because
// nothing in the arguments reveals it. The name comes from the macro's #name, so the symbol looked
// up and the function defined cannot drift apart. For adler32 the call is Resolved<Zlib,
// decltype(adler32)>("adler32").
template <class Library, class Function>
Function* Resolved(const char* name)
{
    // POSIX allows turning dlsym's object pointer into a function pointer. Nothing checks the type
    // at run time: it is the one in the header this was compiled with, so the soname must name a
    // library whose binary interface matches that header, or arguments would be passed wrongly
    // without an error.
    return reinterpret_cast<Function*>(FunctionOf(Library::Handle(), Library::Soname, name));
}

}  // namespace

// Each function's address is looked up once, by its first call. The
// library is a template argument, which takes no parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define FORWARD(Library, name, parameters, arguments)                                                                  \
    ReturnOf<decltype(name)>::Type name parameters                                                                     \
    {                                                                                                                  \
        static decltype(&name) const function = Resolved<Library, decltype(name)>(#name);                              \
        return function arguments;                                                                                     \
    }
// libpng's error functions never return.
#define FORWARD_NORETURN(Library, name, parameters, arguments)                                                         \
    void name parameters                                                                                               \
    {                                                                                                                  \
        static decltype(&name) const function = Resolved<Library, decltype(name)>(#name);                              \
        function arguments;                                                                                            \
        std::abort();                                                                                                  \
    }
// NOLINTEND(bugprone-macro-parentheses)

// libpng
FORWARD_NORETURN(Png, png_chunk_error, (png_const_structrp png_ptr, png_const_charp error_message),
                 (png_ptr, error_message))
FORWARD(Png, png_create_info_struct, (png_const_structrp png_ptr), (png_ptr))
FORWARD(Png, png_create_read_struct,
        (png_const_charp user_png_ver, png_voidp error_ptr, png_error_ptr error_fn, png_error_ptr warn_fn),
        (user_png_ver, error_ptr, error_fn, warn_fn))
FORWARD(Png, png_create_write_struct,
        (png_const_charp user_png_ver, png_voidp error_ptr, png_error_ptr error_fn, png_error_ptr warn_fn),
        (user_png_ver, error_ptr, error_fn, warn_fn))
FORWARD(Png, png_destroy_read_struct, (png_structpp png_ptr_ptr, png_infopp info_ptr_ptr, png_infopp end_info_ptr_ptr),
        (png_ptr_ptr, info_ptr_ptr, end_info_ptr_ptr))
FORWARD(Png, png_destroy_write_struct, (png_structpp png_ptr_ptr, png_infopp info_ptr_ptr), (png_ptr_ptr, info_ptr_ptr))
FORWARD_NORETURN(Png, png_error, (png_const_structrp png_ptr, png_const_charp error_message), (png_ptr, error_message))
FORWARD(Png, png_get_bit_depth, (png_const_structrp png_ptr, png_const_inforp info_ptr), (png_ptr, info_ptr))
FORWARD(Png, png_get_color_type, (png_const_structrp png_ptr, png_const_inforp info_ptr), (png_ptr, info_ptr))
FORWARD(Png, png_get_current_pass_number, (png_const_structrp a0), (a0))
FORWARD(Png, png_get_current_row_number, (png_const_structrp a0), (a0))
FORWARD(Png, png_get_error_ptr, (png_const_structrp png_ptr), (png_ptr))
FORWARD(Png, png_get_io_ptr, (png_const_structrp png_ptr), (png_ptr))
FORWARD(Png, png_get_tRNS,
        (png_const_structrp png_ptr, png_inforp info_ptr, png_bytep* trans_alpha, int* num_trans,
         png_color_16p* trans_color),
        (png_ptr, info_ptr, trans_alpha, num_trans, trans_color))
FORWARD_NORETURN(Png, png_longjmp, (png_const_structrp png_ptr, int val), (png_ptr, val))
FORWARD(Png, png_read_info, (png_structrp png_ptr, png_inforp info_ptr), (png_ptr, info_ptr))
FORWARD(Png, png_read_row, (png_structrp png_ptr, png_bytep row, png_bytep display_row), (png_ptr, row, display_row))
FORWARD(Png, png_read_update_info, (png_structrp png_ptr, png_inforp info_ptr), (png_ptr, info_ptr))
FORWARD(Png, png_set_IHDR,
        (png_const_structrp png_ptr, png_inforp info_ptr, png_uint_32 width, png_uint_32 height, int bit_depth,
         int color_type, int interlace_method, int compression_method, int filter_method),
        (png_ptr, info_ptr, width, height, bit_depth, color_type, interlace_method, compression_method, filter_method))
FORWARD(Png, png_set_PLTE, (png_structrp png_ptr, png_inforp info_ptr, png_const_colorp palette, int num_palette),
        (png_ptr, info_ptr, palette, num_palette))
FORWARD(Png, png_set_add_alpha, (png_structrp png_ptr, png_uint_32 filler, int flags), (png_ptr, filler, flags))
FORWARD(Png, png_set_alpha_mode_fixed, (png_structrp png_ptr, int mode, png_fixed_point output_gamma),
        (png_ptr, mode, output_gamma))
FORWARD(Png, png_set_benign_errors, (png_structrp png_ptr, int allowed), (png_ptr, allowed))
FORWARD(Png, png_set_compression_buffer_size, (png_structrp png_ptr, size_t size), (png_ptr, size))
FORWARD(Png, png_set_compression_level, (png_structrp png_ptr, int level), (png_ptr, level))
FORWARD(Png, png_set_compression_strategy, (png_structrp png_ptr, int strategy), (png_ptr, strategy))
FORWARD(Png, png_set_expand, (png_structrp png_ptr), (png_ptr))
FORWARD(Png, png_set_filter, (png_structrp png_ptr, int method, int filters), (png_ptr, method, filters))
FORWARD(Png, png_set_gray_to_rgb, (png_structrp png_ptr), (png_ptr))
FORWARD(Png, png_set_interlace_handling, (png_structrp png_ptr), (png_ptr))
FORWARD(Png, png_set_longjmp_fn, (png_structrp png_ptr, png_longjmp_ptr longjmp_fn, size_t jmp_buf_size),
        (png_ptr, longjmp_fn, jmp_buf_size))
FORWARD(Png, png_set_read_fn, (png_structrp png_ptr, png_voidp io_ptr, png_rw_ptr read_data_fn),
        (png_ptr, io_ptr, read_data_fn))
FORWARD(Png, png_set_sRGB, (png_const_structrp png_ptr, png_inforp info_ptr, int srgb_intent),
        (png_ptr, info_ptr, srgb_intent))
FORWARD(Png, png_set_scale_16, (png_structrp png_ptr), (png_ptr))
FORWARD(Png, png_set_tRNS,
        (png_structrp png_ptr, png_inforp info_ptr, png_const_bytep trans_alpha, int num_trans,
         png_const_color_16p trans_color),
        (png_ptr, info_ptr, trans_alpha, num_trans, trans_color))
FORWARD(Png, png_set_write_fn,
        (png_structrp png_ptr, png_voidp io_ptr, png_rw_ptr write_data_fn, png_flush_ptr output_flush_fn),
        (png_ptr, io_ptr, write_data_fn, output_flush_fn))
FORWARD(Png, png_write_end, (png_structrp png_ptr, png_inforp info_ptr), (png_ptr, info_ptr))
FORWARD(Png, png_write_info, (png_structrp png_ptr, png_const_inforp info_ptr), (png_ptr, info_ptr))
FORWARD(Png, png_write_row, (png_structrp png_ptr, png_const_bytep row), (png_ptr, row))

// zlib
FORWARD(Zlib, adler32, (uLong adler, const Bytef* buf, uInt len), (adler, buf, len))
FORWARD(Zlib, adler32_z, (uLong adler, const Bytef* buf, z_size_t len), (adler, buf, len))
FORWARD(Zlib, crc32, (uLong crc, const Bytef* buf, uInt len), (crc, buf, len))
FORWARD(Zlib, inflate, (z_streamp strm, int flush), (strm, flush))
FORWARD(Zlib, inflateEnd, (z_streamp strm), (strm))
FORWARD(Zlib, inflateInit_, (z_streamp strm, const char* version, int stream_size), (strm, version, stream_size))

// libwebp
FORWARD(Webp, WebPConfigInitInternal, (WebPConfig * a0, WebPPreset a1, float a2, int a3), (a0, a1, a2, a3))
FORWARD(Webp, WebPFree, (void* ptr), (ptr))
FORWARD(Webp, WebPPictureFree, (WebPPicture * picture), (picture))
FORWARD(Webp, WebPPictureImportRGBA, (WebPPicture * picture, const uint8_t* rgba, int rgba_stride),
        (picture, rgba, rgba_stride))
FORWARD(Webp, WebPPictureInitInternal, (WebPPicture * a0, int a1), (a0, a1))
FORWARD(Webp, WebPValidateConfig, (const WebPConfig* config), (config))

// libwebpmux
FORWARD(WebpMux, WebPAnimEncoderAdd,
        (WebPAnimEncoder * enc, struct WebPPicture* frame, int timestamp_ms, const struct WebPConfig* config),
        (enc, frame, timestamp_ms, config))
FORWARD(WebpMux, WebPAnimEncoderAssemble, (WebPAnimEncoder * enc, WebPData* webp_data), (enc, webp_data))
FORWARD(WebpMux, WebPAnimEncoderDelete, (WebPAnimEncoder * enc), (enc))
FORWARD(WebpMux, WebPAnimEncoderGetError, (WebPAnimEncoder * enc), (enc))
FORWARD(WebpMux, WebPAnimEncoderNewInternal, (int a0, int a1, const WebPAnimEncoderOptions* a2, int a3),
        (a0, a1, a2, a3))
FORWARD(WebpMux, WebPAnimEncoderOptionsInitInternal, (WebPAnimEncoderOptions * a0, int a1), (a0, a1))
