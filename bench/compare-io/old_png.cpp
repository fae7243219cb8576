// The file code corvex had before its libvips layer (libpng and libtiff by hand), kept
// here only to time the new layer against it.
#include <bit>
#include <cstdio>

#include "cli/image_file.h"

#if CORVEX_CLI_HAVE_PNG
#include <png.h>
#endif

namespace corvex::cli::old_io {
using detail::CheckImageSize;

#if CORVEX_CLI_HAVE_PNG
namespace {

// Holds the text that ReadPng and WritePng throw after a libpng failure. It starts with a default,
// and OnPngError replaces that default with libpng's own message whenever the callback runs.
struct PngErrorState {
    char message[200] = "damaged PNG file";
};

// Installed as libpng's error handler, with the PngErrorState as its error pointer. It formats the
// message, which snprintf cuts to 199 characters plus the terminator. It then jumps back to the
// setjmp of whichever helper is running, and that helper returns false. It must never return to
// libpng.
[[noreturn]] void OnPngError(png_structp png, png_const_charp text) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "PNG error: %s", text);
    png_longjmp(png, 1);
}

// A no-op warning handler: libpng's warnings are dropped rather than printed, and reading or
// writing goes on.
void OnPngWarning(png_structp, png_const_charp) {}

// Frees the read struct and its info when ReadPng leaves, whether it returns or throws, so the
// many throw paths need no cleanup of their own.
struct PngReadGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReadGuard() { png_destroy_read_struct(&png, &info, nullptr); }
};

// The write-side counterpart of PngReadGuard: it frees the write struct and its info on every exit
// from WritePng.
struct PngWriteGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriteGuard() { png_destroy_write_struct(&png, &info); }
};

// Reads the header and sets up the transformations. Returns false after a libpng error;
// `refusal` is set when the image is valid but not one the tool takes.
bool ReadPngHeader(png_structp png, png_infop info, std::FILE* file, FileImage* image,
                   const char** refusal, std::int64_t* width, std::int64_t* height) {
    // Each helper sets its own jump point, so an error raised inside libpng lands here as a false
    // return. ReadPng's objects with destructors therefore never sit in a frame that setjmp
    // returns into twice.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    const int color_type = png_get_color_type(png, info);
    const int bit_depth = png_get_bit_depth(png, info);
    // Any alpha channel, or a tRNS chunk (palette or colour-key transparency), is refused. The
    // function still returns true because the header itself was read without error, so ReadPng
    // reports the refusal text, not errors.message.
    if ((color_type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS)) {
        *refusal = "the image has transparency (alpha), which is not supported";
        return true;
    }
    // A palette image is expanded to 3-channel RGB samples, so palette indices never reach the
    // caller.
    if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    // Gray at 1, 2 or 4 bits is widened to 8 bits. For example, a 2-bit gray file arrives as 1
    // channel at 8 bits.
    if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    // PNG stores 16-bit samples big-endian. On a little-endian host they are swapped so that each
    // sample lands in the rows as a native uint16.
    if (bit_depth == 16 && std::endian::native == std::endian::little) png_set_swap(png);
    // Lets png_read_image undo Adam7 interlacing, so it fills whole rows in top-to-bottom order.
    png_set_interlace_handling(png);
    // Must follow every png_set_* call, so the channels and bit depth read below describe the
    // transformed rows. For example, a palette file then reports 3 channels at 8 bits.
    png_read_update_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    image->channels = png_get_channels(png, info);
    image->bits = png_get_bit_depth(png, info);
    return true;
}

// The second jump point, for the pixels. `rows` must hold one pointer per image row, each with
// room for a full transformed row.
bool ReadPngRows(png_structp png, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

// Writes the header, then the pixels. A channel count of 1 becomes gray, and every other count
// becomes RGB. The bit depth is passed through unchanged.
bool WritePngRows(png_structp png, png_infop info, std::FILE* file, const FileImage* image,
                  png_bytep* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image->width),
                 static_cast<png_uint_32>(image->height), image->bits,
                 image->channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Speed before size, as the fast image tools choose: the quickest zlib level and one
    // cheap row filter instead of trying all five on every row. Any reader opens the file.
    png_set_compression_level(png, 1);
    // SUB is the single filter tried on every row.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    // Rows hold native-order samples. On little-endian hosts libpng swaps 16-bit samples into
    // PNG's big-endian order as it writes them.
    if (image->bits == 16 && std::endian::native == std::endian::little) png_set_swap(png);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

// Creates the libpng state, reads and checks the header, checks the size, allocates the image,
// then decodes straight into it. Every failure leaves as an ImageFileError naming `path`.
FileImage ReadPng(std::FILE* file, const std::string& path) {
    PngErrorState errors;
    PngReadGuard guard;
    // `errors` becomes the error pointer, so OnPngError can write its message where the throws
    // below read it.
    guard.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, OnPngError, OnPngWarning);
    // If the read struct could not be made, info stays null. The single check that follows
    // therefore covers both allocations.
    if (guard.png != nullptr) guard.info = png_create_info_struct(guard.png);
    if (guard.info == nullptr) throw ImageFileError(path, "out of memory");

    FileImage image;
    const char* refusal = nullptr;
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (!ReadPngHeader(guard.png, guard.info, file, &image, &refusal, &width, &height)) {
        throw ImageFileError(path, errors.message);
    }
    if (refusal != nullptr) throw ImageFileError(path, refusal);
    // After the transformations, only 1 or 3 channels at 8 or 16 bits are taken. Any other
    // combination is refused here, before any pixel memory is allocated.
    if ((image.channels != 1 && image.channels != 3) || (image.bits != 8 && image.bits != 16)) {
        throw ImageFileError(path, "unsupported PNG colour model");
    }
    // The size is checked while still 64-bit, so the int32 casts and Allocate below only see sizes
    // that CheckImageSize accepts.
    CheckImageSize(path, width, height);
    image.width = static_cast<std::int32_t>(width);
    image.height = static_cast<std::int32_t>(height);
    image.Allocate();

    // One pointer per row into the image's own buffer, so libpng decodes in place with no
    // intermediate copy.
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (std::int32_t y = 0; y < image.height; ++y) rows[y] = image.Row(y);
    if (!ReadPngRows(guard.png, rows.data())) {
        throw ImageFileError(path, errors.message);
    }
    return image;
}

// Mirrors ReadPng: create the state, point libpng at the image's rows, and write everything in
// WritePngRows. The const_cast is there only because libpng's row type is non-const.
void WritePng(std::FILE* file, const std::string& path, const FileImage& image) {
    PngErrorState errors;
    PngWriteGuard guard;
    guard.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, OnPngError, OnPngWarning);
    if (guard.png != nullptr) guard.info = png_create_info_struct(guard.png);
    if (guard.info == nullptr) throw ImageFileError(path, "out of memory");

    // Holds one row pointer for each of image.height rows; a height of 0 gives an empty list.
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (std::int32_t y = 0; y < image.height; ++y) {
        rows[y] = const_cast<png_bytep>(image.Row(y));
    }
    if (!WritePngRows(guard.png, guard.info, file, &image, rows.data())) {
        throw ImageFileError(path, errors.message);
    }
}

#else

// Stub for builds without PNG support: it throws at once and never touches the file.
FileImage ReadPng(std::FILE*, const std::string& path) {
    throw ImageFileError(path, "this build of corvex has no PNG support (use PGM/PPM)");
}

// Like the read stub, it throws before anything is written.
void WritePng(std::FILE*, const std::string& path, const FileImage&) {
    throw ImageFileError(path, "this build of corvex has no PNG support (use .pgm/.ppm)");
}

#endif

}  // namespace corvex::cli::old_io
