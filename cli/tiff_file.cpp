// The pixels of TIFF layouts libvips does not decode (tiles with separate planes), read
// through the system's libtiff: the first image of the file, grey (black or white is zero)
// or RGB, 8 or 16 bits, unsigned samples, stripped or tiled, interleaved or planar. Extra
// samples (alpha) and other colour models are refused.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/image_file.h"

#if CORVEX_CLI_HAVE_TIFF
#include <tiffio.h>
#endif

namespace corvex::cli::detail {

#if CORVEX_CLI_HAVE_TIFF
namespace {

// libtiff reports through process-wide handlers; the last error of this thread is kept
// so that the exception can carry it. A plain buffer: nothing to destroy at thread exit.
thread_local char last_tiff_error[400];

// Formats the message, then prefixes the module; both buffers cut longer text short rather than
// overflow.
void OnTiffError(const char* module, const char* format, va_list args) {
    char text[300];
    std::vsnprintf(text, sizeof text, format, args);
    std::snprintf(last_tiff_error, sizeof last_tiff_error, "%s: %s",
                  module != nullptr ? module : "TIFF", text);
}

// The static's initialiser runs once per process, so the handlers are set on the first call only,
// and warnings are dropped.
void InstallTiffHandlers() {
    static const bool installed = [] {
        TIFFSetErrorHandler(OnTiffError);
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)installed;
}

struct TiffCloser {
    void operator()(TIFF* tiff) const {
        if (tiff != nullptr) TIFFClose(tiff);
    }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// Returns the last recorded libtiff error, or `fallback` when none has been recorded since the
// buffer was last cleared.
std::string TiffReason(const char* fallback) {
    return last_tiff_error[0] == '\0' ? std::string(fallback) : std::string(last_tiff_error);
}

// Copies one decoded block (a strip row or a tile) of one plane or of interleaved samples
// into the image. `block` holds `block_width` pixels per row of `samples_in_block` samples.
void StoreBlock(FileImage& image, const std::uint8_t* block, std::int64_t block_width,
                std::int64_t block_height, std::int64_t x0, std::int64_t y0, int first_sample,
                int samples_in_block) {
    const int bytes = image.bits / 8;
    // Edge blocks are clipped to the image, so a 256-wide tile at x0 = 768 in a 1000-wide image
    // copies 232 columns.
    const std::int64_t columns = std::min<std::int64_t>(block_width, image.width - x0);
    const std::int64_t rows = std::min<std::int64_t>(block_height, image.height - y0);
    for (std::int64_t r = 0; r < rows; ++r) {
        const std::uint8_t* src = block + r * block_width * samples_in_block * bytes;
        std::uint8_t* dst = image.Row(static_cast<std::int32_t>(y0 + r));
        for (std::int64_t c = 0; c < columns; ++c) {
            for (int s = 0; s < samples_in_block; ++s) {
                // Each sample lands at its interleaved place, and for a separate plane
                // first_sample is the plane number. For example, the blue sample of pixel 5 in
                // 16-bit RGB goes to byte (5 * 3 + 2) * 2 = 34.
                std::memcpy(dst + ((x0 + c) * image.channels + first_sample + s) * bytes,
                            src + (c * samples_in_block + s) * bytes, bytes);
            }
        }
    }
}

}  // namespace

int TiffBitsPerSample(const std::string& path, int page) {
    InstallTiffHandlers();
    TiffPtr tiff(TIFFOpen(path.c_str(), "r"));
    // Returns 0 when the file cannot be opened or has no such page.
    if (!tiff || !TIFFSetDirectory(tiff.get(), static_cast<tdir_t>(page))) return 0;
    std::uint16_t bits = 0;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    return bits;
}

FileImage ReadTiff(const std::string& path) {
    InstallTiffHandlers();
    // Cleared so that an error from an earlier file is not reported for this one.
    last_tiff_error[0] = '\0';
    TiffPtr tiff(TIFFOpen(path.c_str(), "r"));
    if (!tiff) throw ImageFileError(path, TiffReason("cannot open the TIFF file"));
    TIFF* t = tiff.get();

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t samples = 1;
    std::uint16_t bits = 1;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t sample_format = SAMPLEFORMAT_UINT;
    std::uint16_t extra_count = 0;
    std::uint16_t* extra_types = nullptr;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &sample_format);
    TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extra_count, &extra_types);
    // Without a photometric tag, three or more samples are taken as RGB and fewer as grey.
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric)) {
        photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    }

    if (extra_count > 0) {
        throw ImageFileError(path,
                             "the image has transparency (alpha) or extra channels, "
                             "which are not supported");
    }
    // Only one grey sample or exactly three RGB samples pass; extra samples were already refused
    // above.
    const bool grey =
        (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
        samples == 1;
    const bool rgb = photometric == PHOTOMETRIC_RGB && samples == 3;
    if (!grey && !rgb) {
        throw ImageFileError(path, "unsupported TIFF colour model (grey or RGB only)");
    }
    if (bits != 8 && bits != 16) {
        throw ImageFileError(
            path, std::to_string(bits) + "-bit TIFF samples are not supported (8 or 16 only)");
    }
    if (sample_format != SAMPLEFORMAT_UINT && sample_format != SAMPLEFORMAT_VOID) {
        throw ImageFileError(path, "floating-point or signed TIFF samples are not supported");
    }
    CheckImageSize(path, width, height);

    FileImage image;
    image.width = static_cast<std::int32_t>(width);
    image.height = static_cast<std::int32_t>(height);
    image.channels = samples;
    image.bits = bits;
    image.Allocate();

    // Planar data are read one plane at a time as single-sample blocks; a lone sample is always
    // treated as interleaved.
    const bool separate = planar == PLANARCONFIG_SEPARATE && samples > 1;
    const int planes = separate ? samples : 1;
    const int samples_in_block = separate ? 1 : samples;
    if (TIFFIsTiled(t)) {
        std::uint32_t tile_width = 0;
        std::uint32_t tile_height = 0;
        TIFFGetField(t, TIFFTAG_TILEWIDTH, &tile_width);
        TIFFGetField(t, TIFFTAG_TILELENGTH, &tile_height);
        const tmsize_t tile_bytes = TIFFTileSize(t);
        // The tile buffer must hold every pixel StoreBlock copies from it, so a reported tile size
        // smaller than width times height times samples times bytes is refused.
        if (tile_width == 0 || tile_height == 0 || tile_bytes <= 0 ||
            std::uint64_t{tile_width} * tile_height * samples_in_block * (bits / 8) >
                static_cast<std::uint64_t>(tile_bytes)) {
            throw ImageFileError(path, "damaged TIFF tile layout");
        }
        std::vector<std::uint8_t> tile(static_cast<std::size_t>(tile_bytes));
        for (int plane = 0; plane < planes; ++plane) {
            for (std::uint32_t y = 0; y < height; y += tile_height) {
                for (std::uint32_t x = 0; x < width; x += tile_width) {
                    // Tiles are visited plane by plane, one row of tiles at a time, and the plane
                    // number selects the separate plane to decode.
                    if (TIFFReadTile(t, tile.data(), x, y, 0, static_cast<std::uint16_t>(plane)) <
                        0) {
                        throw ImageFileError(path, TiffReason("damaged TIFF tile"));
                    }
                    StoreBlock(image, tile.data(), tile_width, tile_height, x, y, plane,
                               samples_in_block);
                }
            }
        }
    } else {
        const tmsize_t line_bytes = TIFFScanlineSize(t);
        // Each scanline buffer must hold a full row of the samples StoreBlock copies, or the
        // layout is refused.
        if (line_bytes <= 0 || std::uint64_t{width} * samples_in_block * (bits / 8) >
                                   static_cast<std::uint64_t>(line_bytes)) {
            throw ImageFileError(path, "damaged TIFF strip layout");
        }
        std::vector<std::uint8_t> line(static_cast<std::size_t>(line_bytes));
        for (int plane = 0; plane < planes; ++plane) {
            for (std::uint32_t y = 0; y < height; ++y) {
                if (TIFFReadScanline(t, line.data(), y, static_cast<std::uint16_t>(plane)) < 0) {
                    throw ImageFileError(path, TiffReason("damaged TIFF strip"));
                }
                // A scanline is stored as a one-row block starting at column 0.
                StoreBlock(image, line.data(), width, 1, 0, y, plane, samples_in_block);
            }
        }
    }

    // Min-is-white data are inverted so that zero means black, as in the other grey images.
    if (photometric == PHOTOMETRIC_MINISWHITE) {
        if (bits == 8) {
            for (std::uint8_t& v : image.bytes) v = static_cast<std::uint8_t>(255 - v);
        } else {
            // 16-bit samples are read and written as native words, the byte order the image keeps.
            for (std::size_t i = 0; i + 1 < image.bytes.size(); i += 2) {
                std::uint16_t v;
                std::memcpy(&v, &image.bytes[i], 2);
                v = static_cast<std::uint16_t>(65535 - v);
                std::memcpy(&image.bytes[i], &v, 2);
            }
        }
    }
    return image;
}

#else

// Without libtiff the depth cannot be told, and reading a TIFF this way is refused with a message.
int TiffBitsPerSample(const std::string&, int) { return 0; }

FileImage ReadTiff(const std::string& path) {
    throw ImageFileError(path, "this build of corvex has no TIFF support (use PGM/PPM)");
}

#endif

}  // namespace corvex::cli::detail
