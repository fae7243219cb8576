// Writing PNG, JPEG, TIFF, WebP, HEIF/AVIF and JPEG XL through libvips, with the input's
// metadata. The samples are handed over without a copy; libvips' savers run threaded where
// they can, and PNG uses a speed-oriented zlib level unless --compression asks otherwise.
#include "cli/image_file.h"

#if CORVEX_CLI_HAVE_VIPS

#include <vips/vips8>

#include <algorithm>

namespace corvex::cli::detail {
namespace {

// The zlib level for PNG when --compression is not given; level 1 favours speed over size.
constexpr int kDefaultPngCompression = 1;
// The Q value that JPEG, WebP, HEIF, AVIF and JPEG XL use when options.quality is empty; PNG and
// TIFF ignore it.
constexpr int kDefaultQuality = 90;

// Shared between WriteWithVips and OnEval through the signal's data pointer. stopped records that
// the callback asked to stop, so the VError caused by the kill is reported as an interruption, not
// as a write failure.
struct SaveProgress {
    const FileProgress* progress;
    bool stopped = false;
};

// Runs on libvips' "eval" signal. The first time the callback returns false, it marks the image
// killed so the saver fails, and stopped keeps the callback from being asked again.
extern "C" void OnEval(VipsImage* image, VipsProgress* state, void* data) {
    auto* save = static_cast<SaveProgress*>(data);
    if (!save->stopped && !(*save->progress)(state->percent)) {
        save->stopped = true;
        vips_image_set_kill(image, TRUE);
    }
}

// One channel gives GREY16 or B_W. Every other channel count is tagged as RGB16 or sRGB, depending
// on bits.
VipsInterpretation ModelOf(const FileImage& image) {
    if (image.channels == 1) {
        return image.bits == 16 ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W;
    }
    return image.bits == 16 ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB;
}

// An empty vector means the input had no such block, so no field is set. The bytes are copied into
// the image, so the vector need not outlive it.
void AttachBlob(vips::VImage& image, const char* field, const std::vector<std::uint8_t>& data) {
    if (!data.empty()) vips_image_set_blob_copy(image.get_image(), field, data.data(), data.size());
}

// Orientation 0 means none. Text entries get fresh indices 0, 1, 2 in the form the reader parses:
// a second entry with keyword "Title" becomes "png-comment-1-Title".
void AttachMetadata(vips::VImage& image, const ImageMetadata& metadata) {
    AttachBlob(image, VIPS_META_ICC_NAME, metadata.icc_profile);
    AttachBlob(image, VIPS_META_EXIF_NAME, metadata.exif);
    AttachBlob(image, VIPS_META_XMP_NAME, metadata.xmp);
    AttachBlob(image, VIPS_META_IPTC_NAME, metadata.iptc);
    if (metadata.orientation != 0) image.set(VIPS_META_ORIENTATION, metadata.orientation);
    int index = 0;
    for (const auto& [keyword, text] : metadata.texts) {
        const std::string field = "png-comment-" + std::to_string(index++) + "-" + keyword;
        image.set(field.c_str(), text.c_str());
    }
}

// Names the format in the write-failure message.
const char* FormatName(FileFormat format) {
    switch (format) {
        case FileFormat::kPng:
            return "PNG";
        case FileFormat::kJpeg:
            return "JPEG";
        case FileFormat::kTiff:
            return "TIFF";
        case FileFormat::kWebp:
            return "WebP";
        case FileFormat::kHeif:
            return "HEIF";
        case FileFormat::kAvif:
            return "AVIF";
        case FileFormat::kJxl:
            return "JPEG XL";
        default:
            return "image";
    }
}

// Builds one option set, starting with strip, and hands it to the saver for the format. A format
// with no case reaches no saver, so o is deleted here.
void Save(const vips::VImage& image, vips::VTarget& target, FileFormat format,
          const WriteOptions& options) {
    const int quality = options.quality.value_or(kDefaultQuality);
    vips::VOption* o = vips::VImage::option()->set("strip", options.strip);
    switch (format) {
        case FileFormat::kPng:
            image.pngsave_target(
                target, o->set("compression", options.compression.value_or(kDefaultPngCompression))
                            ->set("filter", VIPS_FOREIGN_PNG_FILTER_SUB));
            break;
        case FileFormat::kJpeg:
            image.jpegsave_target(target, o->set("Q", quality));
            break;
        case FileFormat::kTiff:
            // Uncompressed unless asked: the fastest to write and to read back.
            if (options.compression && *options.compression > 0) {
                // For example, --compression 6 gives deflate at level 6 with a horizontal
                // predictor.
                o->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE)
                    ->set("predictor", VIPS_FOREIGN_TIFF_PREDICTOR_HORIZONTAL)
                    ->set("level", *options.compression);
            }
            image.tiffsave_target(target, o);
            break;
        case FileFormat::kWebp:
            image.webpsave_target(target, o->set("Q", quality));
            break;
        case FileFormat::kHeif:
            image.heifsave_target(target, o->set("Q", quality));
            break;
        case FileFormat::kAvif:
            // AVIF goes through the HEIF saver with AV1 compression.
            image.heifsave_target(
                target, o->set("Q", quality)->set("compression", VIPS_FOREIGN_HEIF_COMPRESSION_AV1));
            break;
        case FileFormat::kJxl:
            image.jxlsave_target(target, o->set("Q", quality));
            break;
        default:
            delete o;
            break;
    }
}

}  // namespace

void WriteWithVips(int fd, const std::string& path, const FileImage& image, FileFormat format,
                   const WriteOptions& options) {
    StartVips();
    // Wraps the caller's samples without copying, so image.bytes must stay alive and unchanged
    // until the save returns.
    vips::VImage pixels = vips::VImage::new_from_memory(
        const_cast<std::uint8_t*>(image.bytes.data()), image.bytes.size(), image.width,
        image.height, image.channels, image.bits == 16 ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR);
    const ImageMetadata& metadata = image.metadata;
    // A resolution of 0 is written as 1.0, libvips' value for "none", which the reader skips.
    vips::VImage tagged = pixels.copy(
        vips::VImage::option()
            ->set("interpretation", ModelOf(image))
            ->set("xres", metadata.x_resolution > 0.0 ? metadata.x_resolution : 1.0)
            ->set("yres", metadata.y_resolution > 0.0 ? metadata.y_resolution : 1.0));
    if (!options.strip) AttachMetadata(tagged, metadata);

    SaveProgress state{&options.progress};
    if (options.progress) {
        vips_image_set_progress(tagged.get_image(), TRUE);
        g_signal_connect(tagged.get_image(), "eval", G_CALLBACK(OnEval), &state);
    }
    try {
        vips::VTarget target = vips::VTarget::new_to_descriptor(fd);
        Save(tagged, target, format, options);
    } catch (const vips::VError&) {
        // Clears libvips' error buffer so its text never reaches the user. stopped is tested
        // first, so a kill requested by the callback reads as an interruption.
        vips_error_clear();
        if (state.stopped) throw InterruptedError(path);
        throw ImageFileError(path, std::string("cannot write the ") + FormatName(format) +
                                       " file (disk full, or the format cannot hold this image)");
    }
    // If the callback asked to stop but the saver still finished without an error, the write is
    // reported as interrupted anyway.
    if (state.stopped) throw InterruptedError(path);
}

}  // namespace corvex::cli::detail

#else

namespace corvex::cli::detail {
// Without libvips every call fails with the same message.
void WriteWithVips(int, const std::string& path, const FileImage&, FileFormat,
                   const WriteOptions&) {
    throw ImageFileError(path, "this build of corvex writes PGM/PPM only (use .pgm/.ppm)");
}
}  // namespace corvex::cli::detail

#endif
