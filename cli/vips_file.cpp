// PNG, JPEG, TIFF, WebP, HEIF/AVIF and JPEG XL through libvips. The loader is chosen by
// our own look at the first bytes, never by libvips' guess, so that no other loader (the
// catch-all ones included) ever sees a file. Pixels are copied out in strips in file
// order, so that a truncated file fails at its first missing strip; libvips' own messages
// never reach the user: each failure becomes one reason in the tool's words.
#include "cli/image_file.h"

#if CORVEX_CLI_HAVE_VIPS

#include <vips/vips8>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/memory.h"

namespace corvex::cli::detail {
namespace {

enum class Loader { kPng, kJpeg, kTiff, kWebp, kHeif, kJxl };

struct LoaderInfo {
    const char* file_operation;
    const char* buffer_operation;
    const char* name;
    bool has_pages;
};

LoaderInfo Info(Loader loader) {
    switch (loader) {
        case Loader::kPng:
            return {"pngload", "pngload_buffer", "PNG", false};
        case Loader::kJpeg:
            return {"jpegload", "jpegload_buffer", "JPEG", false};
        case Loader::kTiff:
            return {"tiffload", "tiffload_buffer", "TIFF", true};
        case Loader::kWebp:
            return {"webpload", "webpload_buffer", "WebP", true};
        case Loader::kHeif:
            return {"heifload", "heifload_buffer", "HEIF", true};
        case Loader::kJxl:
            return {"jxlload", "jxlload_buffer", "JPEG XL", false};
    }
    return {"", "", "", false};
}

std::optional<Loader> Sniff(const std::string& head) {
    auto starts = [&](std::string_view magic, std::size_t at = 0) {
        return head.size() >= at + magic.size() && head.compare(at, magic.size(), magic) == 0;
    };
    using namespace std::string_view_literals;
    if (starts("\x89PNG\r\n\x1a\n"sv)) return Loader::kPng;
    if (starts("\xff\xd8\xff"sv)) return Loader::kJpeg;
    if (starts("II*\0"sv) || starts("MM\0*"sv) || starts("II+\0"sv) || starts("MM\0+"sv)) {
        return Loader::kTiff;
    }
    if (starts("RIFF"sv) && starts("WEBP"sv, 8)) return Loader::kWebp;
    if (starts("ftyp"sv, 4)) {
        for (std::string_view brand : {"heic"sv, "heix"sv, "heim"sv, "heis"sv, "hevc"sv,
                                       "hevx"sv, "mif1"sv, "msf1"sv, "avif"sv, "avis"sv}) {
            if (starts(brand, 8)) return Loader::kHeif;
        }
    }
    if (starts("\xff\x0a"sv) || starts("\0\0\0\x0cJXL \r\n\x87\n"sv)) return Loader::kJxl;
    return std::nullopt;
}

// Forgets what libvips put in its error buffer.
struct ErrorBufferReset {
    ~ErrorBufferReset() { vips_error_clear(); }
};

std::vector<std::uint8_t> Blob(const vips::VImage& image, const char* field) {
    if (image.get_typeof(field) == 0) return {};
    const void* data = nullptr;
    std::size_t length = 0;
    if (vips_image_get_blob(image.get_image(), field, &data, &length) != 0) return {};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + length);
}

// Resolution is taken as given unless it is libvips' stand-in for "none" (1 pixel/mm).
ImageMetadata MetadataOf(const vips::VImage& image) {
    ImageMetadata metadata;
    metadata.icc_profile = Blob(image, VIPS_META_ICC_NAME);
    metadata.exif = Blob(image, VIPS_META_EXIF_NAME);
    metadata.xmp = Blob(image, VIPS_META_XMP_NAME);
    metadata.iptc = Blob(image, VIPS_META_IPTC_NAME);
    if (image.xres() != 1.0 || image.yres() != 1.0) {
        metadata.x_resolution = image.xres();
        metadata.y_resolution = image.yres();
    }
    int orientation = 0;
    if (image.get_typeof(VIPS_META_ORIENTATION) != 0 &&
        vips_image_get_int(image.get_image(), VIPS_META_ORIENTATION, &orientation) == 0 &&
        orientation >= 2 && orientation <= 8) {  // 1, "as stored", is the same as none
        metadata.orientation = orientation;
    }
    if (gchar** fields = vips_image_get_fields(image.get_image())) {
        for (gchar** field = fields; *field != nullptr; ++field) {
            // PNG text chunks are named "png-comment-<index>-<keyword>".
            const std::string name = *field;
            if (name.rfind("png-comment-", 0) != 0) continue;
            const std::size_t dash = name.find('-', 12);
            const char* text = nullptr;
            if (dash == std::string::npos ||
                vips_image_get_string(image.get_image(), *field, &text) != 0) {
                continue;
            }
            metadata.texts.emplace_back(name.substr(dash + 1), text);
        }
        g_strfreev(fields);
    }
    return metadata;
}

int PageCount(const vips::VImage& image) {
    int pages = 1;
    if (image.get_typeof(VIPS_META_N_PAGES) != 0) {
        vips_image_get_int(image.get_image(), VIPS_META_N_PAGES, &pages);
    }
    return std::max(pages, 1);
}

// Refuses what the engines cannot take; the reasons match the PGM/PPM reader's.
void CheckPixelModel(const vips::VImage& image, Loader loader, const std::string& path) {
    const std::string name = Info(loader).name;
    const VipsInterpretation model = image.interpretation();
    const int bands = image.bands();
    if (model == VIPS_INTERPRETATION_CMYK) {
        throw ImageFileError(path, "CMYK images are not supported (grey or RGB only)");
    }
    if (model == VIPS_INTERPRETATION_LAB || model == VIPS_INTERPRETATION_LABS ||
        model == VIPS_INTERPRETATION_LABQ || model == VIPS_INTERPRETATION_LCH ||
        model == VIPS_INTERPRETATION_XYZ || image.coding() != VIPS_CODING_NONE) {
        throw ImageFileError(path, "Lab and other colour models are not supported (grey or RGB only)");
    }
    if (bands == 2 || bands == 4) {
        throw ImageFileError(path, loader == Loader::kTiff
                                       ? "the image has transparency (alpha) or extra channels, "
                                         "which are not supported"
                                       : "the image has transparency (alpha), which is not "
                                         "supported");
    }
    if (bands != 1 && bands != 3) {
        throw ImageFileError(path, "unsupported " + name + " colour model (grey or RGB only)");
    }
    const VipsBandFormat format = image.format();
    if (format == VIPS_FORMAT_FLOAT || format == VIPS_FORMAT_DOUBLE ||
        format == VIPS_FORMAT_COMPLEX || format == VIPS_FORMAT_DPCOMPLEX) {
        throw ImageFileError(path, "floating-point " + name + " samples are not supported");
    }
    if (format != VIPS_FORMAT_UCHAR && format != VIPS_FORMAT_USHORT) {
        throw ImageFileError(path, "signed or 32-bit " + name + " samples are not supported");
    }
}

// libvips widens 1, 2 and 4-bit TIFF samples to 8 bits; like 12-bit ones they are refused.
void CheckTiffDepth(const std::string& file_path, int page, const std::string& path) {
    const int bits = TiffBitsPerSample(file_path, page);
    if (bits != 0 && bits != 8 && bits != 16) {
        throw ImageFileError(path,
                             std::to_string(bits) + "-bit TIFF samples are not supported (8 or 16 only)");
    }
}

// A file whose last bytes are not its format's end marker was cut short.
bool LooksTruncated(Loader loader, const std::string& path, const std::string& bytes) {
    std::string tail;
    if (path.empty()) {
        tail = bytes.substr(bytes.size() - std::min<std::size_t>(bytes.size(), 12));
    } else if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[12] = {};
        if (std::fseek(file, -12, SEEK_END) == 0) tail.assign(buffer, std::fread(buffer, 1, 12, file));
        std::fclose(file);
    }
    using namespace std::string_view_literals;
    if (loader == Loader::kPng) {
        return tail.size() < 12 || tail.compare(4, 8, "IEND\xae\x42\x60\x82"sv) != 0;
    }
    if (loader == Loader::kJpeg) return tail.size() < 2 || tail.compare(tail.size() - 2, 2, "\xff\xd9"sv) != 0;
    return false;
}

[[noreturn]] void ThrowLoadFailure(Loader loader, const std::string& file_path,
                                   const std::string& bytes, const std::string& path) {
    if (LooksTruncated(loader, file_path, bytes)) {
        throw ImageFileError(path, "the " + std::string(Info(loader).name) + " file is truncated");
    }
    throw ImageFileError(path,
                         "the " + std::string(Info(loader).name) + " file is damaged or truncated");
}

vips::VImage Load(Loader loader, const std::string& file_path, const std::string& bytes,
                  std::optional<int> page) {
    const LoaderInfo info = Info(loader);
    vips::VImage out;
    vips::VOption* options = vips::VImage::option()
                                 ->set("access", VIPS_ACCESS_SEQUENTIAL)
                                 ->set("fail_on", VIPS_FAIL_ON_TRUNCATED)
                                 ->set("out", &out);
    if (page && info.has_pages) options->set("page", *page);
    if (file_path.empty()) {
        VipsBlob* blob = vips_blob_new(nullptr, bytes.data(), bytes.size());
        options->set("buffer", blob);
        vips_area_unref(VIPS_AREA(blob));
        vips::VImage::call(info.buffer_operation, options);
    } else {
        options->set("filename", file_path.c_str());
        vips::VImage::call(info.file_operation, options);
    }
    return out;
}

// Deflate and JPEG stay well below this ratio of decoded to stored bytes.
constexpr std::uint64_t kLargestCompressionRatio = 2048;

struct DecodeProgress {
    const FileProgress* progress;
    bool stopped = false;
};

extern "C" void OnDecodeEval(VipsImage* image, VipsProgress* state, void* data) {
    auto* decode = static_cast<DecodeProgress*>(data);
    if (!decode->stopped && !(*decode->progress)(state->percent)) {
        decode->stopped = true;
        vips_image_set_kill(image, TRUE);
    }
}

// Decodes the whole image straight into `result.bytes`, already sized, through libvips'
// threaded sink: no intermediate buffer, and progress comes from the calling thread.
void DecodeInto(const vips::VImage& image, FileImage& result, const std::string& path,
                const FileProgress& progress) {
    VipsImage* target = vips_image_new_from_memory(
        result.bytes.data(), result.bytes.size(), result.width, result.height, result.channels,
        result.bits == 16 ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR);
    if (target == nullptr) throw vips::VError();
    // The sink may finish before it reports anything: a stop asked for before it starts
    // is honoured here.
    if (progress && !progress(0)) {
        g_object_unref(target);
        throw InterruptedError(path);
    }
    DecodeProgress state{&progress};
    if (progress) {
        vips_image_set_progress(target, TRUE);
        g_signal_connect(target, "eval", G_CALLBACK(OnDecodeEval), &state);
    }
    const int failed = vips_image_write(image.get_image(), target);
    g_object_unref(target);
    if (state.stopped) throw InterruptedError(path);
    if (failed != 0) throw vips::VError();
}

// Copies strip by strip in file order, growing the image with each strip read, never
// ahead of the data: a header promising more than the file holds fails at the first
// missing strip, before its size is ever allocated.
void CopyStrips(const vips::VImage& image, FileImage& result, const std::string& path,
                const FileProgress& progress) {
    const std::size_t row_bytes = result.RowBytes();
    const std::int32_t strip_rows =
        static_cast<std::int32_t>(std::clamp<std::size_t>((std::size_t{4} << 20) / row_bytes, 1, 64));
    vips::VRegion region = vips::VRegion::new_from_image(image);
    for (std::int32_t top = 0; top < result.height; top += strip_rows) {
        if (progress && !progress(static_cast<int>(std::int64_t{top} * 100 / result.height))) {
            throw InterruptedError(path);
        }
        const std::int32_t rows = std::min(strip_rows, result.height - top);
        region.prepare(0, top, result.width, rows);
        for (std::int32_t y = top; y < top + rows; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(region.addr(0, y));
            result.bytes.insert(result.bytes.end(), row, row + row_bytes);
        }
    }
}

// A file holding enough bytes for the image, at any plausible compression ratio, gets its
// whole buffer at once (on huge pages: first touch of small ones costs more than the
// decoding of an uncompressed file) and is decoded into it; any other grows with its data.
void CopyPixels(const vips::VImage& image, std::uint64_t source_bytes, FileImage& result,
                const std::string& path, const FileProgress& progress) {
    const std::uint64_t total = std::uint64_t{result.RowBytes()} * result.height;
    if (source_bytes > 0 && total / kLargestCompressionRatio <= source_bytes) {
        result.bytes.reserve(total);
        platform::PreferHugePages(result.bytes.data(), total);
        result.bytes.resize(total);
        DecodeInto(image, result, path, progress);
    } else {
        CopyStrips(image, result, path, progress);
    }
}

}  // namespace

bool VipsAvailable() { return true; }

namespace {
extern "C" void IgnoreLibraryLog(const char*, GLogLevelFlags, const char*, void*) {}
}  // namespace

void StartVips() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("corvex") != 0) throw std::runtime_error("cannot start libvips");
        // libvips' warnings are its own business; the tool reports failures itself.
        g_log_set_handler("VIPS",
                          static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                                      G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG),
                          IgnoreLibraryLog, nullptr);
        // Decoded images are copied out in strips; nothing needs libvips' operation cache.
        vips_cache_set_max(0);
    });
}


FileImage ReadWithVips(const std::string& file_path, const std::string& bytes,
                       const std::string& path, const ReadOptions& options) {
    const std::string head =
        file_path.empty() ? bytes.substr(0, 32) : [&] {
            std::string h(32, '\0');
            std::FILE* file = std::fopen(file_path.c_str(), "rb");
            if (file == nullptr) throw ImageFileError(path, "cannot open");
            h.resize(std::fread(h.data(), 1, h.size(), file));
            std::fclose(file);
            return h;
        }();
    const std::optional<Loader> loader = Sniff(head);
    if (!loader) throw ImageFileError(path, kNotAnImage);
    StartVips();
    const ErrorBufferReset reset;

    vips::VImage image;
    try {
        image = Load(*loader, file_path, bytes, std::nullopt);
    } catch (const vips::VError&) {
        ThrowLoadFailure(*loader, file_path, bytes, path);
    }
    const int pages = PageCount(image);
    if (options.page) {
        if (*options.page >= pages) {
            throw ImageFileError(path, "the file has " + std::to_string(pages) +
                                           (pages == 1 ? " page" : " pages") + ", no page " +
                                           std::to_string(*options.page + 1));
        }
        if (*options.page > 0) {
            try {
                image = Load(*loader, file_path, bytes, options.page);
            } catch (const vips::VError&) {
                ThrowLoadFailure(*loader, file_path, bytes, path);
            }
        }
    } else if (pages > 1) {
        throw ImageFileError(path, "the file holds " + std::to_string(pages) +
                                       " pages or images (pick one with --page N)");
    }
    CheckPixelModel(image, *loader, path);
    if (*loader == Loader::kTiff && !file_path.empty()) {
        CheckTiffDepth(file_path, options.page.value_or(0), path);
    }
    CheckImageSize(path, image.width(), image.height());

    FileImage result;
    result.width = image.width();
    result.height = image.height();
    result.channels = image.bands();
    result.bits = image.format() == VIPS_FORMAT_USHORT ? 16 : 8;
    result.metadata = MetadataOf(image);
    try {
        std::error_code ec;
        const std::uint64_t source_bytes =
            file_path.empty() ? bytes.size() : std::filesystem::file_size(file_path, ec);
        CopyPixels(image, ec ? 0 : source_bytes, result, path, options.progress);
    } catch (const vips::VError&) {
        if (*loader != Loader::kTiff || file_path.empty() || (options.page && *options.page > 0)) {
            ThrowLoadFailure(*loader, file_path, bytes, path);
        }
        // Tiles with separate planes: libtiff decodes them.
        try {
            FileImage pixels = ReadTiff(file_path);
            pixels.metadata = std::move(result.metadata);
            return pixels;
        } catch (const ImageFileError&) {
            ThrowLoadFailure(*loader, file_path, bytes, path);
        }
    }
    return result;
}

}  // namespace corvex::cli::detail

#else  // no libvips: PGM/PPM only

namespace corvex::cli::detail {
bool VipsAvailable() { return false; }
FileImage ReadWithVips(const std::string&, const std::string&, const std::string& path,
                       const ReadOptions&) {
    throw ImageFileError(path, "not a PGM or PPM file (this build of corvex reads PGM/PPM only)");
}
}  // namespace corvex::cli::detail

#endif
