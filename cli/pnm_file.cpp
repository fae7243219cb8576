// Binary PGM (P5) and PPM (P6) files, maximum value up to 65535 (two bytes per sample,
// most significant first, above 255). Other maximum values are scaled to 255 or 65535.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "cli/image_file.h"

namespace corvex::cli::detail {
namespace {

// Rows read at a time when the file's size is unknown: the image grows strip by strip, so
// a short stream fails before the whole image is allocated.
constexpr std::size_t kStripBytes = std::size_t{4} << 20;

// Skips white space and comments, then reads one unsigned decimal number.
bool ReadHeaderNumber(InputBytes& file, std::int64_t& value) {
    // Comments run from '#' to the end of the line and may sit between any two numbers, so
    // skipping alternates with white space until neither remains.
    int c = file.Get();
    for (;;) {
        while (c != EOF && std::isspace(c)) c = file.Get();
        if (c != '#') break;
        while (c != EOF && c != '\n' && c != '\r') c = file.Get();
    }
    if (c == EOF || !std::isdigit(c)) return false;
    value = 0;
    while (c != EOF && std::isdigit(c)) {
        value = value * 10 + (c - '0');
        // Values over 2^40 are refused before they can overflow int64; a width, height or maximum
        // value that passes the later checks is far below that.
        if (value > (std::int64_t{1} << 40)) return false;
        c = file.Get();
    }
    // Exactly one white-space byte ends the number (the last one before the samples).
    return c != EOF && std::isspace(c);
}

}  // namespace

// Serves the prefix bytes before the stream, counting every byte consumed so that Remaining can be
// worked out.
int InputBytes::Get() {
    if (prefix_used_ < prefix_.size()) {
        ++consumed_;
        return static_cast<unsigned char>(prefix_[prefix_used_++]);
    }
    const int c = std::fgetc(file_);
    if (c != EOF) ++consumed_;
    return c;
}

// Copies what is left of the prefix, then reads the rest from the stream; a short return means the
// stream ended early.
std::size_t InputBytes::Read(void* data, std::size_t count) {
    auto* out = static_cast<char*>(data);
    const std::size_t from_prefix = std::min(count, prefix_.size() - prefix_used_);
    std::memcpy(out, prefix_.data() + prefix_used_, from_prefix);
    prefix_used_ += from_prefix;
    std::size_t got = from_prefix;
    if (got < count) got += std::fread(out + got, 1, count - got, file_);
    consumed_ += got;
    return got;
}

// Clamped at zero, so a file shorter than its reported size does not wrap around.
std::optional<std::uint64_t> InputBytes::Remaining() const {
    if (!size_) return std::nullopt;
    return *size_ > consumed_ ? *size_ - consumed_ : 0;
}

FileImage ReadPnm(InputBytes& file, const std::string& path, const FileProgress& progress) {
    char magic[2] = {};
    if (file.Read(magic, 2) != 2) throw ImageFileError(path, "the file is truncated");
    // Only P5 and P6 get past these checks, although ReadImageFile sends every P1 to P7 here.
    if (magic[1] == '1' || magic[1] == '4') {
        throw ImageFileError(path, "black-and-white PBM images are not supported");
    }
    if (magic[1] == '2' || magic[1] == '3') {
        throw ImageFileError(path, "plain-text PGM/PPM files are not supported (use binary P5/P6)");
    }
    if (magic[1] == '7') {
        throw ImageFileError(path, "PAM files are not supported (use PGM, PPM, PNG or TIFF)");
    }

    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t maxval = 0;
    if (!ReadHeaderNumber(file, width) || !ReadHeaderNumber(file, height) ||
        !ReadHeaderNumber(file, maxval)) {
        throw ImageFileError(path, "damaged PGM/PPM header");
    }
    if (maxval < 1 || maxval > 65535) {
        throw ImageFileError(
            path, "PGM/PPM maximum value " + std::to_string(maxval) + " is outside 1 to 65535");
    }
    CheckImageSize(path, width, height);

    FileImage image;
    image.width = static_cast<std::int32_t>(width);
    image.height = static_cast<std::int32_t>(height);
    image.channels = magic[1] == '5' ? 1 : 3;
    // Maximum values above 255 need two bytes per sample, so they give a 16-bit image.
    image.bits = maxval > 255 ? 16 : 8;
    const std::size_t row_bytes = image.RowBytes();
    const std::uint64_t data_bytes = std::uint64_t{row_bytes} * image.height;
    // With a known size, a header that promises more bytes than remain is refused before the image
    // is allocated.
    if (const auto remaining = file.Remaining(); remaining && *remaining < data_bytes) {
        throw ImageFileError(path, "the file is truncated");
    }
    const bool size_known = file.Remaining().has_value();
    if (size_known) image.Allocate();
    // Rows per strip for about 4 MiB, at least one. For example, 1000 RGB 8-bit pixels make
    // 3000-byte rows and strips of 4194304 / 3000 = 1398 rows.
    const std::int32_t strip_rows =
        static_cast<std::int32_t>(std::max<std::size_t>(1, kStripBytes / row_bytes));

    const std::size_t samples_per_row = row_bytes / (image.bits / 8);
    const unsigned full = image.bits == 16 ? 65535u : 255u;
    for (std::int32_t y = 0; y < image.height; ++y) {
        // At each strip start, the image grows by that strip when the size is unknown, and
        // progress is reported.
        if (y % strip_rows == 0) {
            if (!size_known) {
                const std::int32_t rows = std::min(strip_rows, image.height - y);
                image.bytes.resize(image.bytes.size() + row_bytes * rows);
            }
            if (progress && !progress(static_cast<int>(std::int64_t{y} * 100 / image.height))) {
                throw InterruptedError(path);
            }
        }
        std::uint8_t* row = image.Row(y);
        if (file.Read(row, row_bytes) != row_bytes) {
            throw ImageFileError(path, "the file is truncated");
        }
        // Samples are converted in place: big-endian byte pairs become native words, values over
        // the maximum are clamped, and other maximum values are rounded onto the full scale. For
        // example, maxval 1023 and sample 512 give (512 * 65535 + 511) / 1023 = 32800.
        for (std::size_t i = 0; i < samples_per_row; ++i) {
            unsigned v = row[i];
            // Writing sample i back only touches bytes 2i and 2i+1, which have just been read, so
            // later samples are still intact.
            if (image.bits == 16) v = (unsigned{row[2 * i]} << 8) | row[2 * i + 1];
            if (v > maxval) v = static_cast<unsigned>(maxval);
            if (maxval != full) {
                v = static_cast<unsigned>((std::uint64_t{v} * full + maxval / 2) / maxval);
            }
            if (image.bits == 16) {
                const std::uint16_t word = static_cast<std::uint16_t>(v);
                std::memcpy(row + 2 * i, &word, 2);
            } else {
                row[i] = static_cast<std::uint8_t>(v);
            }
        }
    }
    return image;
}

void WritePnm(std::FILE* file, const std::string& path, const FileImage& image,
              const FileProgress& progress) {
    // The header always states 255 or 65535, matching the full-range samples the reader produces.
    const std::string header = std::string(image.channels == 1 ? "P5" : "P6") + "\n" +
                               std::to_string(image.width) + " " + std::to_string(image.height) +
                               "\n" + (image.bits == 16 ? "65535" : "255") + "\n";
    bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    std::vector<std::uint8_t> big_endian(image.RowBytes());
    for (std::int32_t y = 0; ok && y < image.height; ++y) {
        // Progress is reported every 256 rows.
        if (progress && y % 256 == 0 &&
            !progress(static_cast<int>(std::int64_t{y} * 100 / image.height))) {
            throw InterruptedError(path);
        }
        const std::uint8_t* row = image.Row(y);
        // 16-bit rows are swapped into a scratch row in big-endian order, leaving the image
        // untouched.
        if (image.bits == 16) {
            for (std::size_t i = 0; i < big_endian.size() / 2; ++i) {
                std::uint16_t word;
                std::memcpy(&word, row + 2 * i, 2);
                big_endian[2 * i] = static_cast<std::uint8_t>(word >> 8);
                big_endian[2 * i + 1] = static_cast<std::uint8_t>(word & 0xFF);
            }
            row = big_endian.data();
        }
        ok = std::fwrite(row, 1, image.RowBytes(), file) == image.RowBytes();
    }
    // A failed write stops the loop, and errno then gives the reason from the failing fwrite.
    if (!ok) throw ImageFileError(path, std::string("cannot write: ") + std::strerror(errno));
}

}  // namespace corvex::cli::detail
