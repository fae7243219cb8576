// The TIFF writer corvex had before its libvips layer, kept here only for timing. (The
// reader of that time is still the tool's own: detail::ReadTiff.)
#include <cstring>
#include <memory>
#include <vector>

#include "cli/image_file.h"

#if CORVEX_CLI_HAVE_TIFF
#include <tiffio.h>
#endif

namespace corvex::cli::old_io {

#if CORVEX_CLI_HAVE_TIFF
namespace {

struct TiffCloser {
    void operator()(TIFF* tiff) const {
        if (tiff != nullptr) TIFFClose(tiff);
    }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

}  // namespace

void WriteTiff(const std::string& temp_path, const std::string& path, const FileImage& image) {
    TiffPtr tiff(TIFFOpen(temp_path.c_str(), "w"));
    if (!tiff) throw ImageFileError(path, "cannot create the TIFF file");
    TIFF* t = tiff.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.height));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(image.channels));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(image.bits));
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                 image.channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));

    // libtiff's encoder may modify the buffer it is given (prediction), so rows are copied.
    std::vector<std::uint8_t> line(image.RowBytes());
    for (std::int32_t y = 0; y < image.height; ++y) {
        std::memcpy(line.data(), image.Row(y), line.size());
        if (TIFFWriteScanline(t, line.data(), static_cast<std::uint32_t>(y), 0) < 0) {
            throw ImageFileError(path, "cannot write the TIFF file");
        }
    }
    if (!TIFFFlush(t)) throw ImageFileError(path, "cannot write the TIFF file");
}

#else

void WriteTiff(const std::string&, const std::string& path, const FileImage&) {
    throw ImageFileError(path, "this build of corvex has no TIFF support (use .pgm/.ppm)");
}

#endif

}  // namespace corvex::cli::old_io
