// Image files the tool reads and writes, 8 or 16 bits per sample, grey or RGB. Images with
// alpha and other colour models are refused. The native build reads and writes PNG, JPEG,
// TIFF, WebP, HEIF/AVIF and JPEG XL through libvips, with their metadata; every build
// reads and writes binary PGM/PPM with its own code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace corvex::cli {

// What a file says about its pixels besides their values, copied from input to output
// wherever the output format can hold it. Empty fields are absent from the file.
struct ImageMetadata {
    std::vector<std::uint8_t> icc_profile;
    std::vector<std::uint8_t> exif;
    std::vector<std::uint8_t> xmp;
    std::vector<std::uint8_t> iptc;
    // Pixels per millimetre; 0 when the file gives no resolution.
    double x_resolution = 0.0;
    double y_resolution = 0.0;
    // The EXIF/TIFF orientation tag, 1 to 8; 0 when absent. The pixels are never rotated.
    int orientation = 0;
    // PNG text chunks, keyword and text.
    std::vector<std::pair<std::string, std::string>> texts;

    bool Empty() const {
        return icc_profile.empty() && exif.empty() && xmp.empty() && iptc.empty() &&
               x_resolution <= 0.0 && y_resolution <= 0.0 && orientation == 0 && texts.empty();
    }
};

// Samples as stored in the file, interleaved (R, G, B) and rows tightly packed. 16-bit
// samples are kept as native std::uint16_t in `bytes` (two bytes each, native order).
struct FileImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int channels = 0;  // 1 (grey) or 3 (RGB)
    int bits = 0;      // 8 or 16

    std::vector<std::uint8_t> bytes;
    ImageMetadata metadata;

    std::size_t RowBytes() const { return static_cast<std::size_t>(width) * channels * (bits / 8); }
    std::uint8_t* Row(std::int32_t y) { return bytes.data() + RowBytes() * y; }
    const std::uint8_t* Row(std::int32_t y) const { return bytes.data() + RowBytes() * y; }
    // Allocates `bytes` for the current shape (zero-filled).
    void Allocate();
};

enum class FileFormat { kPng, kTiff, kPgm, kPpm, kPnm, kJpeg, kWebp, kHeif, kAvif, kJxl };

// A failure to read or write a file. what() is "<path>: <reason>".
class ImageFileError : public std::runtime_error {
  public:
    ImageFileError(const std::string& path, const std::string& reason)
        : std::runtime_error(path + ": " + reason) {}
};

// The run was interrupted (Ctrl+C or a termination request) while a file was read or
// written; nothing was left behind.
class InterruptedError : public ImageFileError {
  public:
    explicit InterruptedError(const std::string& path)
        : ImageFileError(path, "not written (interrupted)") {}
};

// The path that stands for the standard input or output.
inline constexpr const char* kStandardStream = "-";

// The format an output path asks for, by its extension (case-insensitive): .png, .jpg,
// .jpeg, .tif, .tiff, .webp, .heic, .heif, .avif, .jxl, .pgm, .ppm, .pnm. nullopt for
// anything else, and for formats this build cannot write.
std::optional<FileFormat> FormatFromExtension(const std::string& path);
// The same for a format's name as given to --format ("png", "jpg", "tiff", ...).
std::optional<FileFormat> FormatFromName(const std::string& name);
// The extensions this build writes, for messages: ".png, .jpg, ..." .
std::string WritableExtensions();
// True for the formats that take --quality (lossy ones) and --compression (PNG).
bool FormatTakesQuality(FileFormat format);

// Told how far reading or writing has come, 0 to 100; returns false to stop (the reader
// or writer then throws InterruptedError).
using FileProgress = std::function<bool(int percent)>;

struct ReadOptions {
    // The page of a multi-page file, from 0; nullopt refuses a file with more than one.
    std::optional<int> page;
    FileProgress progress;
};

struct WriteOptions {
    std::optional<FileFormat> format;  // nullopt: from the path's extension
    std::optional<int> quality;        // 1 to 100, JPEG/WebP/HEIF/AVIF/JPEG XL
    std::optional<int> compression;    // 0 to 9, PNG (zlib level)
    bool strip = false;                // write no metadata
    FileProgress progress;
};

// Reads an image file, or the standard input for "-"; the format is recognised from the
// content. Throws ImageFileError with the reason (unreadable, not an image, alpha, colour
// model, several pages...).
FileImage ReadImageFile(const std::string& path, const ReadOptions& options = {});

// Writes `image` in the format of the options or of the path's extension, with its metadata
// unless `strip`. The data goes to a temporary file beside the path's final target (a
// symbolic link is followed), which then replaces it with the old file's permission bits,
// so a failure or an interruption never leaves a partial file. "-" writes the standard
// output. Throws ImageFileError.
void WriteImageFile(const std::string& path, const FileImage& image,
                    const WriteOptions& options = {});

// The largest image the tool accepts, in pixels, and per side.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 30;
constexpr std::int32_t kMaxSide = 1 << 20;

namespace detail {

// Bytes of an input: a prefix already taken from the stream, then the stream itself.
// `size` is the total length when known (a regular file), so that a header promising more
// data than the file holds is refused before anything is allocated.
class InputBytes {
  public:
    InputBytes(std::FILE* file, std::string prefix, std::optional<std::uint64_t> size)
        : file_(file), prefix_(std::move(prefix)), size_(size) {}
    int Get();
    std::size_t Read(void* data, std::size_t count);
    // Bytes left, when the total is known.
    std::optional<std::uint64_t> Remaining() const;

  private:
    std::FILE* file_;
    std::string prefix_;
    std::size_t prefix_used_ = 0;
    std::optional<std::uint64_t> size_;
    std::uint64_t consumed_ = 0;
};

FileImage ReadPnm(InputBytes& input, const std::string& path, const FileProgress& progress);
void WritePnm(std::FILE* file, const std::string& path, const FileImage& image,
              const FileProgress& progress);
// Through libvips: `bytes` holds the whole file when `file_path` is empty.
FileImage ReadWithVips(const std::string& file_path, const std::string& bytes,
                       const std::string& path, const ReadOptions& options);
void WriteWithVips(int fd, const std::string& path, const FileImage& image, FileFormat format,
                   const WriteOptions& options);
bool VipsAvailable();
// The first image of a TIFF file through libtiff, for layouts libvips does not decode.
FileImage ReadTiff(const std::string& path);
// Bits per sample of a TIFF file's page (from 0); 0 when it cannot be told.
int TiffBitsPerSample(const std::string& path, int page);
// Starts libvips once per process (native build only).
void StartVips();
// The reason given for a file of no format the tool knows.
inline constexpr const char* kNotAnImage =
    "not a PNG, TIFF, PGM or PPM file (nor JPEG, WebP, HEIF/AVIF or JPEG XL)";
// Throws ImageFileError when the size is empty or beyond the limits above.
void CheckImageSize(const std::string& path, std::int64_t width, std::int64_t height);

}  // namespace detail

}  // namespace corvex::cli
