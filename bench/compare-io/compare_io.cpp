// compare_io [WORK_DIR]: processor seconds and ratios, from one run, for reading and writing a
// 4000 by 3000 RGB image as PNG, JPEG and TIFF:
//   corvex   ReadImageFile / WriteImageFile (libvips, metadata, temporary file and rename)
//   old      the libpng/libtiff code corvex had before (PNG and TIFF only)
//   vips     what `vips copy in out` does: load, then save with libvips' defaults
#include <vips/vips8>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "cli/image_file.h"

namespace corvex::cli::old_io {
FileImage ReadPng(std::FILE* file, const std::string& path);
void WritePng(std::FILE* file, const std::string& path, const FileImage& image);
FileImage ReadTiff(const std::string& path);
void WriteTiff(const std::string& temp_path, const std::string& path, const FileImage& image);
}  // namespace corvex::cli::old_io

namespace {

using namespace corvex::cli;
namespace fs = std::filesystem;

// Processor time of the whole process (all threads), in seconds: on a shared machine the
// wall clock measures the neighbours more than the code.
double CpuNow() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

double Seconds(const std::function<void()>& work) {
    const double start = CpuNow();
    work();
    return CpuNow() - start;
}

// A photograph-like picture: smooth shapes and a little grain, so that compression ratios
// and speeds are those of real images rather than of noise or of flat colour.
FileImage TestImage() {
    FileImage image;
    image.width = 4000;
    image.height = 3000;
    image.channels = 3;
    image.bits = 8;
    image.Allocate();
    std::uint32_t seed = 7;
    for (std::int32_t y = 0; y < image.height; ++y) {
        std::uint8_t* row = image.Row(y);
        for (std::int32_t x = 0; x < image.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                seed = seed * 1664525u + 1013904223u;
                const double v = 128 + 90 * std::sin(0.003 * x * (c + 1)) * std::cos(0.004 * y) +
                                 ((seed >> 24) % 9) - 4.0;
                row[3 * x + c] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
            }
        }
    }
    return image;
}

void VipsCopy(const std::string& from, const std::string& to) {
    vips::VImage::new_from_file(from.c_str(),
                                vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL))
        .write_to_file(to.c_str());
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int main(int argc, char** argv) {
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "corvex-compare-io";
    fs::create_directories(work);
    detail::StartVips();
    const FileImage image = TestImage();

    std::printf("%-5s %-6s %8s %8s %8s %12s %12s\n", "", "", "corvex", "old", "vips",
                "old/corvex", "corvex/vips");
    for (const char* extension : {"png", "jpg", "tif"}) {
        const std::string input = (work / (std::string("in.") + extension)).string();
        const std::string ours_out = (work / (std::string("ours.") + extension)).string();
        const std::string old_out = (work / (std::string("old.") + extension)).string();
        const std::string vips_out = (work / (std::string("vips.") + extension)).string();
        WriteImageFile(input, image);
        const bool png = std::string(extension) == "png";
        const bool tif = std::string(extension) == "tif";

        // Reading alone: vips copies to its own format's memory ("vips copy in x.v" reads
        // as fast as it can write nothing), so its read is timed into a memory image.
        FileImage read_back;
        const double ours_read = Seconds([&] { read_back = ReadImageFile(input); });
        double old_read = NAN;
        if (png) {
            old_read = Seconds([&] {
                std::unique_ptr<std::FILE, FileCloser> f(std::fopen(input.c_str(), "rb"));
                old_io::ReadPng(f.get(), input);
            });
        } else if (tif) {
            old_read = Seconds([&] { old_io::ReadTiff(input); });
        }
        const double vips_read = Seconds([&] {
            vips::VImage::new_from_file(input.c_str(),
                                        vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL))
                .copy_memory();
        });

        const double ours_write = Seconds([&] { WriteImageFile(ours_out, read_back); });
        double old_write = NAN;
        if (png) {
            old_write = Seconds([&] {
                std::unique_ptr<std::FILE, FileCloser> f(std::fopen(old_out.c_str(), "wb"));
                old_io::WritePng(f.get(), old_out, read_back);
            });
        } else if (tif) {
            old_write = Seconds([&] { old_io::WriteTiff(old_out, old_out, read_back); });
        }
        // vips copy: read and write together, so our figure for it is read + write.
        const double vips_copy = Seconds([&] { VipsCopy(input, vips_out); });

        std::printf("%-5s %-6s %8.3f %8.3f %8.3f %12.2f %12.2f\n", extension, "read", ours_read,
                    old_read, vips_read, old_read / ours_read, ours_read / vips_read);
        std::printf("%-5s %-6s %8.3f %8.3f %8s %12.2f %12s\n", extension, "write", ours_write,
                    old_write, "", old_write / ours_write, "");
        std::printf("%-5s %-6s %8.3f %8.3f %8.3f %12.2f %12.2f\n", extension, "copy",
                    ours_read + ours_write, old_read + old_write, vips_copy,
                    (old_read + old_write) / (ours_read + ours_write),
                    (ours_read + ours_write) / vips_copy);
    }
    return 0;
}
