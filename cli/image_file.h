// Image files the tool reads and writes: PNG, TIFF and binary PGM/PPM, 8 or 16 bits per
// sample, grey or RGB. Images with alpha and other colour models are refused.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvex::cli {

// Samples as stored in the file, interleaved (R, G, B) and rows tightly packed. 16-bit
// samples are kept as native std::uint16_t in `bytes` (two bytes each, native order).
struct FileImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int channels = 0;  // 1 (grey) or 3 (RGB)
    int bits = 0;      // 8 or 16

    std::vector<std::uint8_t> bytes;

    std::size_t RowBytes() const { return static_cast<std::size_t>(width) * channels * (bits / 8); }
    std::uint8_t* Row(std::int32_t y) { return bytes.data() + RowBytes() * y; }
    const std::uint8_t* Row(std::int32_t y) const { return bytes.data() + RowBytes() * y; }
    // Allocates `bytes` for the current shape (zero-filled).
    void Allocate();
};

enum class FileFormat { kPng, kTiff, kPgm, kPpm, kPnm };

// A failure to read or write a file. what() is "<path>: <reason>".
class ImageFileError : public std::runtime_error {
  public:
    ImageFileError(const std::string& path, const std::string& reason)
        : std::runtime_error(path + ": " + reason) {}
};

// The format an output path asks for, by its extension (case-insensitive): .png, .tif,
// .tiff, .pgm, .ppm, .pnm. nullopt for anything else.
std::optional<FileFormat> FormatFromExtension(const std::string& path);

// Reads a PNG, TIFF, PGM or PPM file; the format is recognised from the content.
// Throws ImageFileError with the reason (unreadable, not an image, alpha, colour model...).
FileImage ReadImageFile(const std::string& path);

// Writes `image` in the format of the path's extension. The data goes to a temporary file
// in the same folder, which then replaces `path`, so a failure never leaves a partial
// file at `path`. Throws ImageFileError.
void WriteImageFile(const std::string& path, const FileImage& image);

// The largest image the tool accepts, in pixels, and per side.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 30;
constexpr std::int32_t kMaxSide = 1 << 20;

namespace detail {
// Format readers and writers; `file` is open for binary reading or writing.
FileImage ReadPng(std::FILE* file, const std::string& path);
FileImage ReadTiff(const std::string& path);
FileImage ReadPnm(std::FILE* file, const std::string& path);
void WritePng(std::FILE* file, const std::string& path, const FileImage& image);
void WriteTiff(const std::string& temp_path, const std::string& path, const FileImage& image);
void WritePnm(std::FILE* file, const std::string& path, const FileImage& image);
// Throws ImageFileError when the size is empty or beyond the limits above.
void CheckImageSize(const std::string& path, std::int64_t width, std::int64_t height);
}  // namespace detail

}  // namespace corvex::cli
