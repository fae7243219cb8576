#include "cli/image_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvex::cli {
namespace {

namespace fs = std::filesystem;

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file != nullptr) std::fclose(file);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string LowerExtension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

std::string SystemReason() { return std::strerror(errno); }

// Creates a new, empty file beside `path` that no one else is using, and opens it for
// writing. The name starts with a dot and the target's name so a leftover is recognisable.
FilePtr CreateTempBeside(const std::string& path, std::string& temp_path) {
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string stem = "." + target.filename().string() + ".corvex-";
#ifdef _WIN32
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_path = (folder / (stem + std::to_string(_getpid()) + "-" +
                               std::to_string(entropy() % 1000000u) + ".tmp"))
                        .string();
        // Created exclusively: never open a file that already exists.
        const int fd = _open(temp_path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                             _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            if (std::FILE* file = _fdopen(fd, "wb")) return FilePtr(file);
            _close(fd);
            std::remove(temp_path.c_str());
            break;
        }
        if (errno != EEXIST) break;
    }
#else
    std::string pattern = (folder / (stem + "XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) {
        temp_path = pattern;
        ::fchmod(fd, 0644);
        if (std::FILE* file = ::fdopen(fd, "wb")) return FilePtr(file);
        ::close(fd);
        std::remove(temp_path.c_str());
    }
#endif
    throw ImageFileError(path,
                         "cannot create a file in " + folder.string() + ": " + SystemReason());
}

}  // namespace

void FileImage::Allocate() { bytes.assign(RowBytes() * static_cast<std::size_t>(height), 0); }

std::optional<FileFormat> FormatFromExtension(const std::string& path) {
    const std::string ext = LowerExtension(path);
    if (ext == ".png") return FileFormat::kPng;
    if (ext == ".tif" || ext == ".tiff") return FileFormat::kTiff;
    if (ext == ".pgm") return FileFormat::kPgm;
    if (ext == ".ppm") return FileFormat::kPpm;
    if (ext == ".pnm") return FileFormat::kPnm;
    return std::nullopt;
}

namespace detail {

void CheckImageSize(const std::string& path, std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) throw ImageFileError(path, "the image is empty");
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) {
        throw ImageFileError(path, "the image is too large (" + std::to_string(width) + " by " +
                                       std::to_string(height) + " pixels)");
    }
}

}  // namespace detail

FileImage ReadImageFile(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw ImageFileError(path, "is a folder, not an image");
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) throw ImageFileError(path, "cannot open: " + SystemReason());

    unsigned char magic[8] = {};
    const std::size_t got = std::fread(magic, 1, sizeof magic, file.get());
    std::rewind(file.get());

    static constexpr unsigned char kPngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got == 8 && std::memcmp(magic, kPngMagic, 8) == 0) {
        return detail::ReadPng(file.get(), path);
    }
    if (got >= 4 && ((magic[0] == 'I' && magic[1] == 'I' && magic[2] == 42 && magic[3] == 0) ||
                     (magic[0] == 'M' && magic[1] == 'M' && magic[2] == 0 && magic[3] == 42) ||
                     (magic[0] == 'I' && magic[1] == 'I' && magic[2] == 43 && magic[3] == 0) ||
                     (magic[0] == 'M' && magic[1] == 'M' && magic[2] == 0 && magic[3] == 43))) {
        file.reset();
        return detail::ReadTiff(path);
    }
    if (got >= 2 && magic[0] == 'P' && magic[1] >= '1' && magic[1] <= '7') {
        return detail::ReadPnm(file.get(), path);
    }
    if (got == 0) throw ImageFileError(path, "the file is empty");
    throw ImageFileError(path, "not a PNG, TIFF, PGM or PPM file");
}

void WriteImageFile(const std::string& path, const FileImage& image) {
    const std::optional<FileFormat> format = FormatFromExtension(path);
    if (!format) {
        throw ImageFileError(path, "unknown output format (use .png, .tif, .pgm, .ppm or .pnm)");
    }
    if (*format == FileFormat::kPgm && image.channels != 1) {
        throw ImageFileError(path, "a PGM file holds grey images only (use .ppm or .pnm)");
    }
    if (*format == FileFormat::kPpm && image.channels != 3) {
        throw ImageFileError(path, "a PPM file holds RGB images only (use .pgm or .pnm)");
    }

    std::string temp_path;
    FilePtr file = CreateTempBeside(path, temp_path);
    try {
        switch (*format) {
            case FileFormat::kPng:
                detail::WritePng(file.get(), path, image);
                break;
            case FileFormat::kTiff:
                file.reset();
                detail::WriteTiff(temp_path, path, image);
                break;
            case FileFormat::kPgm:
            case FileFormat::kPpm:
            case FileFormat::kPnm:
                detail::WritePnm(file.get(), path, image);
                break;
        }
        if (file) {
            if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
                throw ImageFileError(path, "cannot write: " + SystemReason());
            }
#ifndef _WIN32
            ::fsync(::fileno(file.get()));
#endif
            std::FILE* raw = file.release();
            if (std::fclose(raw) != 0)
                throw ImageFileError(path, "cannot write: " + SystemReason());
        }
        std::error_code ec;
        fs::rename(temp_path, path, ec);
        if (ec) throw ImageFileError(path, "cannot replace the file: " + ec.message());
    } catch (...) {
        file.reset();
        std::remove(temp_path.c_str());
        throw;
    }
}

}  // namespace corvex::cli
