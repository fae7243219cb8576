/*
 * Reads and writes image files for the tool. The first bytes of a file pick either the built-in
 * PGM/PPM reader or libvips, and the output format comes from the options or from the path's
 * extension. Writing never changes the destination in place: the data go to a temporary file
 * created exclusively beside the final target of any symbolic links. That file is flushed to disk,
 * closed and renamed over the target, and it is removed again on any failure or interruption. One
 * format table serves both name and extension lookup, skipping formats that need libvips when it
 * is unavailable, and "-" stands for the standard streams.
 */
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

// Deleter for FilePtr, so an open stream is closed on every exit path, including thrown errors.
struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file != nullptr) std::fclose(file);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The extension with its dot, lower-cased byte by byte, so "Photo.JPG" gives ".jpg"; it is empty
// when the name has none.
std::string LowerExtension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Describes the current errno, so it must be called right after the failing call, before anything
// else can change errno.
std::string SystemReason() { return std::strerror(errno); }

// The file a path finally names: symbolic links are followed (even to a file that does not
// exist yet), so that writing replaces the link's target and keeps the link.
fs::path ResolvedTarget(const std::string& path) {
    fs::path real(path);
    std::error_code ec;
    // Each link is replaced by what it points to, and a relative target is taken from the link's
    // own folder. The limit of 40 steps ends a loop of links, and a read error stops at the last
    // path reached.
    for (int depth = 0; depth < 40 && fs::is_symlink(real, ec); ++depth) {
        const fs::path next = fs::read_symlink(real, ec);
        if (ec) break;
        real = next.is_absolute() ? next : real.parent_path() / next;
    }
    return real;
}

// A new, empty file beside `target` that no one else is using, open for writing, with the
// permission bits the target has (or would get if created now). The name starts with a dot
// and the target's name so a leftover is recognisable.
struct TempFile {
    std::string path;
    int fd = -1;
};

// On POSIX, mkstemp creates the file exclusively with owner-only access, so the mode is then
// copied from the target or, for a new target, set to 0666 less the umask. On Windows a name built
// from the process id and a random number is tried up to 100 times, moving on only when the name
// is taken; any other error ends the attempts.
TempFile CreateTempBeside(const fs::path& target, const std::string& shown_path) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string stem = "." + target.filename().string() + ".corvex-";
    TempFile temp;
#ifdef _WIN32
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp.path = (folder / (stem + std::to_string(_getpid()) + "-" +
                               std::to_string(entropy() % 1000000u) + ".tmp"))
                        .string();
        // Created exclusively: never open a file that already exists.
        temp.fd = _open(temp.path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                        _S_IREAD | _S_IWRITE);
        if (temp.fd >= 0) return temp;
        if (errno != EEXIST) break;
    }
#else
    std::string pattern = (folder / (stem + "XXXXXX")).string();
    temp.fd = ::mkstemp(pattern.data());
    if (temp.fd >= 0) {
        temp.path = pattern;
        struct stat old {};
        if (::stat(target.c_str(), &old) == 0) {
            ::fchmod(temp.fd, old.st_mode & 07777);
            if (::fchown(temp.fd, old.st_uid, old.st_gid) != 0) {
                // Another owner's file: ours is written with our ownership.
            }
        } else {
            // The umask can only be read by setting it, so it is set to 0 and at once restored.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(temp.fd, 0666 & ~mask);
        }
        return temp;
    }
#endif
    // Reached when every Windows attempt or the mkstemp call failed; errno still holds that
    // failure's reason.
    throw ImageFileError(shown_path,
                         "cannot create a file in " + folder.string() + ": " + SystemReason());
}

void CloseFd(int fd) {
#ifdef _WIN32
    _close(fd);
#else
    ::close(fd);
#endif
}

// Writes the image's bytes in `format` to an open descriptor, which stays open.
void WriteToDescriptor(int fd, const std::string& path, const FileImage& image, FileFormat format,
                       const WriteOptions& options) {
    // The descriptor is duplicated before being wrapped in a FILE, so closing the FILE closes only
    // the copy and the caller's descriptor stays open for fsync, close and rename. The flush is
    // checked so that errors buffered in the FILE surface here, not at its unchecked close.
    if (format == FileFormat::kPgm || format == FileFormat::kPpm || format == FileFormat::kPnm) {
#ifdef _WIN32
        const int copy = _dup(fd);
        std::FILE* file = copy >= 0 ? _fdopen(copy, "wb") : nullptr;
#else
        const int copy = ::dup(fd);
        std::FILE* file = copy >= 0 ? ::fdopen(copy, "wb") : nullptr;
#endif
        if (file == nullptr) throw ImageFileError(path, "cannot write: " + SystemReason());
        const FilePtr owned(file);
        detail::WritePnm(file, path, image, options.progress);
        if (std::fflush(file) != 0 || std::ferror(file)) {
            throw ImageFileError(path, "cannot write: " + SystemReason());
        }
        return;
    }
    detail::WriteWithVips(fd, path, image, format, options);
}

// The name shown in read messages, where "-" reads as "standard input".
std::string ShownPath(const std::string& path) {
    return path == kStandardStream ? "standard input" : path;
}

}  // namespace

// Zero-filled to RowBytes() times height, replacing any earlier contents.
void FileImage::Allocate() { bytes.assign(RowBytes() * static_cast<std::size_t>(height), 0); }

namespace {

// One row of the format table; needs_vips marks formats that only libvips handles, which are
// hidden when it is unavailable.
struct FormatName {
    const char* name;
    FileFormat format;
    bool needs_vips;
};

// Extensions and --format names; the first of each format is the one listed in messages.
constexpr FormatName kFormatNames[] = {
    {"png", FileFormat::kPng, true},   {"jpg", FileFormat::kJpeg, true},
    {"jpeg", FileFormat::kJpeg, true}, {"tif", FileFormat::kTiff, true},
    {"tiff", FileFormat::kTiff, true}, {"webp", FileFormat::kWebp, true},
    {"heic", FileFormat::kHeif, true}, {"heif", FileFormat::kHeif, true},
    {"avif", FileFormat::kAvif, true}, {"jxl", FileFormat::kJxl, true},
    {"pgm", FileFormat::kPgm, false},  {"ppm", FileFormat::kPpm, false},
    {"pnm", FileFormat::kPnm, false},
};

}  // namespace

// Case-insensitive. The first matching entry this build can handle wins, so "JPEG" gives kJpeg,
// and "png" gives nullopt when libvips is unavailable.
std::optional<FileFormat> FormatFromName(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const FormatName& entry : kFormatNames) {
        if (lower == entry.name && (!entry.needs_vips || detail::VipsAvailable())) {
            return entry.format;
        }
    }
    return std::nullopt;
}

std::optional<FileFormat> FormatFromExtension(const std::string& path) {
    const std::string ext = LowerExtension(path);
    // Fewer than two characters means no extension or a bare dot, as in "image" or "image.".
    if (ext.size() < 2) return std::nullopt;
    return FormatFromName(ext.substr(1));
}

std::string WritableExtensions() {
    std::string list;
    for (const FormatName& entry : kFormatNames) {
        if (entry.needs_vips && !detail::VipsAvailable()) continue;
        // Entries are joined as ".png .jpg .jpeg ...", each with a leading dot and a space between
        // them.
        list += (list.empty() ? "." : " .") + std::string(entry.name);
    }
    return list;
}

bool FormatTakesQuality(FileFormat format) {
    return format == FileFormat::kJpeg || format == FileFormat::kWebp ||
           format == FileFormat::kHeif || format == FileFormat::kAvif ||
           format == FileFormat::kJxl;
}

namespace detail {

void CheckImageSize(const std::string& path, std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) throw ImageFileError(path, "the image is empty");
    // The || stops at the first side over the limit, so the product is only taken for sides up to
    // 2^20 each and stays within 2^40, far inside int64.
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) {
        throw ImageFileError(path, "the image is too large (" + std::to_string(width) + " by " +
                                       std::to_string(height) + " pixels)");
    }
}

}  // namespace detail

FileImage ReadImageFile(const std::string& path, const ReadOptions& options) {
    const std::string shown = ShownPath(path);
    const bool from_stdin = path == kStandardStream;
    std::error_code ec;
    if (!from_stdin && fs::is_directory(path, ec)) {
        throw ImageFileError(path, "is a folder, not an image");
    }
    FilePtr owned;
    std::FILE* file = stdin;
    std::optional<std::uint64_t> size;
    if (from_stdin) {
#ifdef _WIN32
        _setmode(_fileno(stdin), _O_BINARY);
#endif
    } else {
        owned.reset(std::fopen(path.c_str(), "rb"));
        if (!owned) throw ImageFileError(path, "cannot open: " + SystemReason());
        file = owned.get();
#ifndef _WIN32
        struct stat info {};
        // The total size is known only for a regular file on POSIX. Pipes and Windows leave it
        // unset, and the PGM/PPM reader then grows the image as data arrive.
        if (::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode)) {
            size = static_cast<std::uint64_t>(info.st_size);
        }
#endif
    }

    // Up to 32 bytes are read to tell the format; fewer means a short file. They are not pushed
    // back, so each reader below gets them again, either as the InputBytes prefix or as the start
    // of the memory buffer.
    std::string head(32, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), file));
    if (head.empty()) throw ImageFileError(shown, "the file is empty");
    // A 'P' followed by a digit from 1 to 7 marks the PNM family; ReadPnm itself refuses all but
    // P5 and P6.
    if (head.size() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7') {
        detail::InputBytes input(file, head, size);
        return detail::ReadPnm(input, shown, options.progress);
    }
    if (!from_stdin) {
        // The stream is closed before libvips opens the file by its path.
        owned.reset();
        return detail::ReadWithVips(path, {}, shown, options);
    }
    // Compressed formats from a pipe are decoded from memory.
    std::string bytes = std::move(head);
    // A pipe cannot be reopened by path, so all remaining input is collected in 64 KiB reads after
    // the header bytes.
    char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        bytes.append(buffer, got);
    }
    return detail::ReadWithVips({}, bytes, shown, options);
}

void WriteImageFile(const std::string& path, const FileImage& image,
                    const WriteOptions& options) {
    // An explicit format overrides the extension, so "-" or an unknown extension still works with
    // --format.
    const std::optional<FileFormat> format =
        options.format ? options.format : FormatFromExtension(path);
    if (!format) {
        throw ImageFileError(path, "unknown output format (use " + WritableExtensions() +
                                       (path == kStandardStream ? ", or --format" : "") + ")");
    }
    // PGM and PPM each fix the channel count, while PNM takes whichever count the image has.
    if (*format == FileFormat::kPgm && image.channels != 1) {
        throw ImageFileError(path, "a PGM file holds grey images only (use .ppm or .pnm)");
    }
    if (*format == FileFormat::kPpm && image.channels != 3) {
        throw ImageFileError(path, "a PPM file holds RGB images only (use .pgm or .pnm)");
    }
    if (path == kStandardStream) {
#ifdef _WIN32
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        // Text already buffered in stdout is flushed first, because the image bytes go straight to
        // descriptor 1 and would otherwise appear before that text.
        std::fflush(stdout);
        WriteToDescriptor(1, "standard output", image, *format, options);
        return;
    }
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw ImageFileError(path, "is a folder");

    // Resolved first so that the temporary file lands in the target's folder, where a rename can
    // replace the target.
    const fs::path target = ResolvedTarget(path);
    TempFile temp = CreateTempBeside(target, path);
    try {
        WriteToDescriptor(temp.fd, path, image, *format, options);
#ifndef _WIN32
        // The data are forced to disk before the rename makes them visible under the target's
        // name.
        if (::fsync(temp.fd) != 0) throw ImageFileError(path, "cannot write: " + SystemReason());
#endif
        const int fd = temp.fd;
        // The field is cleared before closing, so the catch block does not close the descriptor a
        // second time if close fails.
        temp.fd = -1;
#ifdef _WIN32
        if (_close(fd) != 0) throw ImageFileError(path, "cannot write: " + SystemReason());
#else
        if (::close(fd) != 0) throw ImageFileError(path, "cannot write: " + SystemReason());
#endif
        // The last moment an interruption can still leave the old file as it was.
        if (options.progress && !options.progress(100)) throw InterruptedError(path);
        // The target is replaced by the complete new file only after every write and check above
        // has succeeded.
        fs::rename(temp.path, target, ec);
        if (ec) throw ImageFileError(path, "cannot replace the file: " + ec.message());
    } catch (...) {
        // Closes the descriptor only if it is still open, then deletes the temporary file and
        // rethrows the original error.
        if (temp.fd >= 0) CloseFd(temp.fd);
        std::remove(temp.path.c_str());
        throw;
    }
}

}  // namespace corvex::cli
