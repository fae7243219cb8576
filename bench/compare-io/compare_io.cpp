// compare_io [WORK_DIR]: processor seconds and ratios, from one run, for reading and writing a
// 4000 by 3000 RGB image as PNG, JPEG and TIFF. Each figure is the best of a few rounds,
// the three contenders taking turns within a round. Columns:
//   corvex   ReadImageFile / WriteImageFile: libvips, metadata, temporary file, fsync, rename;
//            JPEG at quality 90 (no chroma subsampling), PNG at zlib level 1, TIFF uncompressed
//   old      the libpng/libtiff code corvex had before (PNG and TIFF only)
//   vips     libvips in this process: "read" loads into memory; "copy" is what
//            `vips copy in out` does, load streamed into save with libvips' defaults (JPEG
//            quality 75 with chroma subsampling, PNG level 6); "copy q90" is the same with
//            the JPEG quality corvex writes, `vips copy in.jpg out.jpg[Q=90]`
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

constexpr int kRounds = 5;

// The least time of a contender over the rounds: the machine is shared, and the other
// processes only ever add time.
struct Best {
    double seconds = INFINITY;
    void Time(const std::function<void()>& work) { seconds = std::min(seconds, Seconds(work)); }
};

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

void PrintRow(const char* format, const char* what, double ours, double old, double vips) {
    auto figure = [](double seconds) {
        char text[16] = "";
        if (std::isfinite(seconds)) std::snprintf(text, sizeof text, "%.3f", seconds);
        return std::string(text);
    };
    auto ratio = [](double a, double b) {
        char text[16] = "";
        if (std::isfinite(a) && std::isfinite(b)) std::snprintf(text, sizeof text, "%.2f", a / b);
        return std::string(text);
    };
    std::printf("%-4s %-9s %8s %8s %8s %11s %12s\n", format, what, figure(ours).c_str(),
                figure(old).c_str(), figure(vips).c_str(), ratio(old, ours).c_str(),
                ratio(ours, vips).c_str());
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

    std::printf(
        "processor seconds, best of %d rounds, 4000x3000 RGB\n"
        "  corvex  ReadImageFile / WriteImageFile (temporary file, fsync, rename; JPEG Q 90)\n"
        "  old     the libpng/libtiff code corvex had before\n"
        "  vips    read: load into memory; copy: `vips copy` streamed, libvips' defaults\n"
        "          (JPEG Q 75, chroma subsampled); copy q90: `vips copy in out[Q=90]`\n",
        kRounds);
    std::printf("%-4s %-9s %8s %8s %8s %11s %12s\n", "", "", "corvex", "old", "vips", "old/corvex",
                "corvex/vips");
    for (const std::string extension : {"png", "jpg", "tif"}) {
        const std::string input = (work / ("in." + extension)).string();
        const std::string ours_out = (work / ("ours." + extension)).string();
        const std::string old_out = (work / ("old." + extension)).string();
        const std::string vips_out = (work / ("vips." + extension)).string();
        WriteImageFile(input, image);
        const bool png = extension == "png";
        const bool jpg = extension == "jpg";
        const bool tif = extension == "tif";

        Best ours_read, ours_write, old_read, old_write, vips_read, vips_copy, vips_copy_q90;
        for (int round = 0; round < kRounds; ++round) {
            FileImage read_back;
            ours_read.Time([&] { read_back = ReadImageFile(input); });
            ours_write.Time([&] { WriteImageFile(ours_out, read_back); });
            if (png) {
                old_read.Time([&] {
                    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(input.c_str(), "rb"));
                    old_io::ReadPng(f.get(), input);
                });
                old_write.Time([&] {
                    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(old_out.c_str(), "wb"));
                    old_io::WritePng(f.get(), old_out, read_back);
                });
            } else if (tif) {
                old_read.Time([&] { detail::ReadTiff(input); });
                old_write.Time([&] { old_io::WriteTiff(old_out, old_out, read_back); });
            }
            vips_read.Time([&] {
                vips::VImage::new_from_file(
                    input.c_str(), vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL))
                    .copy_memory();
            });
            vips_copy.Time([&] { VipsCopy(input, vips_out); });
            if (jpg) vips_copy_q90.Time([&] { VipsCopy(input, vips_out + "[Q=90]"); });
        }

        const char* name = extension.c_str();
        const double ours_copy = ours_read.seconds + ours_write.seconds;
        PrintRow(name, "read", ours_read.seconds, old_read.seconds, vips_read.seconds);
        PrintRow(name, "write", ours_write.seconds, old_write.seconds, NAN);
        PrintRow(name, "copy", ours_copy, old_read.seconds + old_write.seconds, vips_copy.seconds);
        if (jpg) PrintRow(name, "copy q90", ours_copy, NAN, vips_copy_q90.seconds);
    }
    return 0;
}
