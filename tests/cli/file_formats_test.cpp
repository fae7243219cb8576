// Formats, metadata and refusals of the libvips file layer.
#include <gtest/gtest.h>
#include <vips/vips8>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "cli/command_line.h"
#include "cli/image_file.h"
#include "tests/cli/tool_test_support.h"

namespace corvex::cli {
namespace {

namespace fs = std::filesystem;

// Calls detail::StartVips before the scratch folder is made, because the helpers and tests below
// use the vips API directly.
class FileFormatsTest : public ScratchFolderTest {
  protected:
    FileFormatsTest() : ScratchFolderTest("corvex-formats-") {}
    void SetUp() override {
        detail::StartVips();
        ScratchFolderTest::SetUp();
    }
};

// A smooth picture with a little texture: lossy formats keep it within a few levels.
FileImage SmoothImage(std::int32_t w, std::int32_t h, int channels, int bits) {
    FileImage image = AllocatedImage(w, h, channels, bits);
    const double full = bits == 16 ? 65535.0 : 255.0;
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            for (int c = 0; c < channels; ++c) {
                // v stays between 0.15 and 0.85 of full scale, so no sample is clipped.
                const double v = 0.5 + 0.35 * std::sin(0.05 * x + c) * std::cos(0.04 * y);
                const std::size_t i = std::size_t(x) * channels + c;
                if (bits == 16) {
                    // XOR with x & 1 flips the lowest bit on odd columns, so neighbouring 16-bit
                    // samples differ where their 8-bit values match.
                    const auto word = static_cast<std::uint16_t>(std::lround(v * full) ^ (x & 1));
                    std::memcpy(image.Row(y) + 2 * i, &word, 2);
                } else {
                    image.Row(y)[i] = static_cast<std::uint8_t>(std::lround(v * full));
                }
            }
        }
    }
    return image;
}

// Loads libvips' built-in sRGB profile and copies its bytes out before the blob is released.
std::vector<std::uint8_t> SrgbProfile() {
    VipsBlob* blob = nullptr;
    EXPECT_EQ(vips_profile_load("srgb", &blob, nullptr), 0);
    std::size_t length = 0;
    const auto* data = static_cast<const std::uint8_t*>(vips_blob_get(blob, &length));
    std::vector<std::uint8_t> bytes(data, data + length);
    vips_area_unref(VIPS_AREA(blob));
    return bytes;
}

// libvips keeps xres and yres in pixels per millimetre; 300 / 25.4 is about 11.81.
constexpr double k300Dpi = 300 / 25.4;  // pixels per millimetre

// EXIF as a camera would write it: the orientation tag says "rotate 90 degrees to view",
// and the resolution is the image's, 300 dpi.
std::vector<std::uint8_t> CameraExif() {
    // Saving as JPEG and loading the result again makes libvips build a real EXIF block from the
    // orientation, resolution and Make fields. That block is then taken as raw bytes.
    vips::VImage image = vips::VImage::black(8, 8).copy(
        vips::VImage::option()->set("xres", k300Dpi)->set("yres", k300Dpi));
    image.set(VIPS_META_ORIENTATION, 6);
    image.set("exif-ifd0-Make", "TestCam");
    void* buffer = nullptr;
    std::size_t length = 0;
    vips_image_write_to_buffer(image.get_image(), ".jpg", &buffer, &length, nullptr);
    vips::VImage back = vips::VImage::new_from_buffer(buffer, length, "");
    const void* exif = nullptr;
    std::size_t exif_length = 0;
    EXPECT_EQ(vips_image_get_blob(back.get_image(), VIPS_META_EXIF_NAME, &exif, &exif_length), 0);
    std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(exif),
                                    static_cast<const std::uint8_t*>(exif) + exif_length);
    // The JPEG buffer comes from libvips and is released with g_free. The EXIF bytes were already
    // copied out of `back`, which owns them.
    g_free(buffer);
    return bytes;
}

bool Contains(const std::vector<std::uint8_t>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// The largest difference between two images of the same shape, in 8-bit levels.
double LargestDifference(const FileImage& a, const FileImage& b) {
    double largest = 0.0;
    const std::size_t samples = std::size_t(a.width) * a.height * a.channels;
    auto level = [](const FileImage& image, std::size_t i) {
        if (image.bits == 8) return double(image.bytes[i]);
        std::uint16_t word;
        std::memcpy(&word, image.bytes.data() + 2 * i, 2);
        return word / 257.0;
    };
    for (std::size_t i = 0; i < samples; ++i) {
        largest = std::max(largest, std::abs(level(a, i) - level(b, i)));
    }
    return largest;
}

// Writes every format with one and three channels, at 8 and 16 bits, and with and without
// metadata. It then checks what comes back against that format's row in the table.
TEST_F(FileFormatsTest, RoundTripsKeepPixelsAndMetadata) {
    struct Format {
        const char* extension;
        bool lossless;
        bool keeps_grey;
        bool keeps_16_bits;
        bool holds_resolution;
        bool holds_exif;
        bool holds_orientation;
    };
    const Format formats[] = {
        {"png", true, true, true, true, true, true},
        {"tif", true, true, true, true, false, true},
        {"pnm", true, true, true, false, false, false},
        {"jpg", false, true, false, true, true, true},
        {"webp", false, false, false, false, true, true},  // always RGB
    };
    const std::vector<std::uint8_t> icc = SrgbProfile();
    const std::vector<std::uint8_t> exif = CameraExif();
    ASSERT_FALSE(exif.empty());
    for (const Format& f : formats) {
        for (int channels : {1, 3}) {
            for (int bits : {8, 16}) {
                for (bool with_metadata : {false, true}) {
                    const std::string name = std::string("rt-") + std::to_string(channels) + "-" +
                                             std::to_string(bits) + "." + f.extension;
                    SCOPED_TRACE(name + (with_metadata ? " with metadata" : ""));
                    FileImage image = SmoothImage(61, 35, channels, bits);
                    if (with_metadata) {
                        // The sRGB profile describes three channels, so it is attached only to RGB
                        // images.
                        if (channels == 3) image.metadata.icc_profile = icc;
                        image.metadata.exif = exif;
                        image.metadata.orientation = 6;
                        image.metadata.x_resolution = image.metadata.y_resolution = k300Dpi;
                    }
                    WriteImageFile(Path(name), image);
                    const FileImage back = ReadImageFile(Path(name));
                    ASSERT_EQ(back.width, 61);
                    ASSERT_EQ(back.height, 35);
                    // Formats that cannot hold grey come back with three channels. Those that
                    // cannot hold 16 bits come back as 8.
                    ASSERT_EQ(back.channels, f.keeps_grey ? channels : 3);
                    EXPECT_EQ(back.bits, f.keeps_16_bits ? bits : 8);
                    if (f.lossless) {
                        EXPECT_TRUE(back.bytes == image.bytes);
                    } else if (back.channels == channels) {
                        EXPECT_LE(LargestDifference(back, image), 12.0);
                    }
                    const ImageMetadata& m = back.metadata;
                    // pnm stores no metadata, so it is checked like a file written without any.
                    if (!with_metadata || std::string(f.extension) == "pnm") {
                        EXPECT_TRUE(m.icc_profile.empty());
                        EXPECT_EQ(m.orientation, 0);
                        continue;
                    }
                    if (channels == 3) {
                        EXPECT_TRUE(m.icc_profile == icc);
                    }
                    if (f.holds_resolution) {
                        EXPECT_NEAR(m.x_resolution * 25.4, 300.0, 0.01);
                    }
                    if (f.holds_exif) {
                        EXPECT_TRUE(Contains(m.exif, "TestCam"));
                    }
                    if (f.holds_orientation) {
                        EXPECT_EQ(m.orientation, 6);
                    }
                }
            }
        }
    }
}

// PNG text chunks survive a round trip. With strip set, both the texts and the ICC profile are
// dropped, while the pixels stay identical.
TEST_F(FileFormatsTest, PngTextChunksAreCarriedOver) {
    FileImage image = SmoothImage(9, 4, 3, 8);
    image.metadata.texts = {{"Title", "Harbour at dusk"}, {"Author", "A. Photographer"}};
    WriteImageFile(Path("text.png"), image);
    const FileImage back = ReadImageFile(Path("text.png"));
    EXPECT_EQ(back.metadata.texts, image.metadata.texts);

    WriteOptions strip;
    strip.strip = true;
    image.metadata.icc_profile = SrgbProfile();
    WriteImageFile(Path("stripped.png"), image, strip);
    const FileImage stripped = ReadImageFile(Path("stripped.png"));
    EXPECT_TRUE(stripped.metadata.texts.empty());
    EXPECT_TRUE(stripped.metadata.icc_profile.empty());
    EXPECT_TRUE(stripped.bytes == image.bytes);
}

// The .dat name carries no format, so WriteOptions.format alone chooses JPEG. Quality 30 must give
// a smaller file than 98, and 98 must stay within 4 levels.
TEST_F(FileFormatsTest, FormatOptionOverridesTheExtensionAndQualityShapesJpeg) {
    const FileImage image = SmoothImage(64, 48, 3, 8);
    WriteOptions as_jpeg;
    as_jpeg.format = FileFormat::kJpeg;
    as_jpeg.quality = 30;
    WriteImageFile(Path("low.dat"), image, as_jpeg);
    as_jpeg.quality = 98;
    WriteImageFile(Path("high.dat"), image, as_jpeg);
    EXPECT_LT(fs::file_size(Path("low.dat")), fs::file_size(Path("high.dat")));
    EXPECT_LT(LargestDifference(ReadImageFile(Path("high.dat")), image), 4.0);
}

// Colour models and sample kinds the engines do not take, and several pages.
TEST_F(FileFormatsTest, RefusalsNameTheReason) {
    struct Case {
        const char* name;
        std::function<vips::VImage()> make;
        const char* reason;
    };
    // Each case turns this 6 by 5, three-band black image into a kind the reader refuses.
    auto rgb = [] { return vips::VImage::black(6, 5, vips::VImage::option()->set("bands", 3)); };
    // The alpha case adds a fourth band equal to the x coordinate times 40, which runs 0 to 200
    // across the row, so the image has real transparency.
    const Case cases[] = {
        {"cmyk.jpg",
         [&] { return rgb().bandjoin(vips::VImage::black(6, 5)).copy(
                   vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_CMYK)); },
         "CMYK"},
        {"lab.tif", [&] { return rgb().cast(VIPS_FORMAT_FLOAT).copy(
                              vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_LAB)); },
         "Lab"},
        {"float.tif", [&] { return rgb().cast(VIPS_FORMAT_FLOAT); }, "floating-point"},
        {"signed.tif", [&] { return rgb().cast(VIPS_FORMAT_SHORT); }, "signed"},
        {"alpha.webp",
         [&] { return rgb().bandjoin(vips::VImage::xyz(6, 5)[0] * 40).cast(VIPS_FORMAT_UCHAR); },
         "transparency"},
    };
    for (const Case& c : cases) {
        // Files are written by libvips directly, not through WriteImageFile, so the refused kinds
        // can exist on disk.
        c.make().write_to_file(Path(c.name).c_str());
        try {
            ReadImageFile(Path(c.name));
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const ImageFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // 1-bit TIFF.
    vips::VImage bilevel = vips::VImage::black(16, 2);
    // bitdepth 1 writes a bilevel TIFF. The try block inside EXPECT_THROW checks the message and
    // rethrows, so both the exception type and the text are tested.
    bilevel.tiffsave(Path("bilevel.tif").c_str(), vips::VImage::option()->set("bitdepth", 1));
    EXPECT_THROW(
        try { ReadImageFile(Path("bilevel.tif")); } catch (const ImageFileError& e) {
            EXPECT_NE(std::string(e.what()).find("1-bit"), std::string::npos) << e.what();
            throw;
        },
        ImageFileError);
}

TEST_F(FileFormatsTest, MultiPageFilesAreRefusedUnlessAPageIsPicked) {
    // Three pages of 4 by 3 pixels, page p filled with 10 * (p + 1).
    vips::VImage pages = vips::VImage::black(4, 9) + 10;
    pages = pages.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W))
                .cast(VIPS_FORMAT_UCHAR);
    // The row index divided by 3 gives page 0, 1 or 2. Times 10 and added to the base 10, this
    // puts 10 in rows 0-2, 20 in rows 3-5 and 30 in rows 6-8.
    pages = pages + (vips::VImage::xyz(4, 9)[1] / 3).cast(VIPS_FORMAT_UCHAR) * 10;
    pages = pages.cast(VIPS_FORMAT_UCHAR);
    // A page height of 3 makes tiffsave write the 4 by 9 image as three pages.
    pages.set(VIPS_META_PAGE_HEIGHT, 3);
    pages.tiffsave(Path("pages.tif").c_str());

    try {
        ReadImageFile(Path("pages.tif"));
        ADD_FAILURE() << "a three-page file was accepted";
    } catch (const ImageFileError& e) {
        EXPECT_NE(std::string(e.what()).find("3 pages"), std::string::npos) << e.what();
    }
    // Picking a page reads only that page: 4 x 3 = 12 bytes, all equal to 10 * (page + 1). Page 3
    // does not exist and must throw.
    for (int page : {0, 1, 2}) {
        ReadOptions options;
        options.page = page;
        const FileImage image = ReadImageFile(Path("pages.tif"), options);
        ASSERT_EQ(image.height, 3);
        EXPECT_EQ(image.bytes, std::vector<std::uint8_t>(12, std::uint8_t(10 * (page + 1))));
    }
    ReadOptions beyond;
    beyond.page = 3;
    EXPECT_THROW(ReadImageFile(Path("pages.tif"), beyond), ImageFileError);
}

// Cut files say so in the tool's words, never in a library's.
TEST_F(FileFormatsTest, TruncatedFilesSaySoPlainly) {
    // Each file is cut to two thirds of its size, so the reader reaches the end partway through
    // the pixels. The message must say "truncated" and contain none of the listed library wording.
    const FileImage image = SmoothImage(300, 200, 3, 8);
    for (const char* name : {"cut.png", "cut.jpg", "cut.tif", "cut.webp"}) {
        WriteImageFile(Path(name), image);
        const std::uintmax_t size = fs::file_size(Path(name));
        fs::resize_file(Path(name), size * 2 / 3);
        try {
            ReadImageFile(Path(name));
            ADD_FAILURE() << name << " was accepted";
        } catch (const ImageFileError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("truncated"), std::string::npos) << what;
            for (const char* library_word : {"TIFFRead", "libpng", "Read Error", "vips", "[",
                                             "load"}) {
                EXPECT_EQ(what.find(library_word), std::string::npos) << what;
            }
        }
    }
}

// Reading reports its progress from the calling thread, in order, and stops when told to,
// with nothing half-read handed back.
TEST_F(FileFormatsTest, ReadingReportsProgressAndStopsWhenAsked) {
    const FileImage image = SmoothImage(640, 480, 3, 8);
    for (const char* name : {"p.png", "p.jpg", "p.tif", "p.webp"}) {
        SCOPED_TRACE(name);
        WriteImageFile(Path(name), image);
        std::vector<int> seen;
        ReadOptions watched;
        const std::thread::id caller = std::this_thread::get_id();
        // The callback checks that it runs on the calling thread and records each percentage.
        // Returning true lets reading continue.
        watched.progress = [&](int percent) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            seen.push_back(percent);
            return true;
        };
        EXPECT_EQ(ReadImageFile(Path(name), watched).width, 640);
        ASSERT_FALSE(seen.empty());
        // The percentages must never decrease and must stay within 0 to 100.
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_GE(seen.front(), 0);
        EXPECT_LE(seen.back(), 100);

        ReadOptions stopped;
        // Returning false must abort the read with InterruptedError instead of handing back an
        // image.
        stopped.progress = [](int) { return false; };
        EXPECT_THROW(ReadImageFile(Path(name), stopped), InterruptedError);
    }
}

// A run carries the input's metadata to its output; --strip drops it.
TEST_F(FileFormatsTest, TheToolKeepsMetadataUnlessStripped) {
    FileImage photo = SmoothImage(40, 30, 3, 8);
    photo.metadata.icc_profile = SrgbProfile();
    photo.metadata.exif = CameraExif();
    photo.metadata.orientation = 6;
    photo.metadata.x_resolution = photo.metadata.y_resolution = k300Dpi;
    WriteImageFile(Path("photo.jpg"), photo);
    // The same JPEG is processed twice. The TIFF output must keep the profile, orientation 6 and
    // 300 dpi only on the run without --strip.
    for (bool strip : {false, true}) {
        std::vector<std::string> args = {"corvex", "denoise", Path("photo.jpg"), Path("out.tif")};
        // Position 2 puts --strip right after the filter name, before the files.
        if (strip) args.insert(args.begin() + 2, "--strip");
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        std::ostringstream out, err;
        ASSERT_EQ(RunCommandLine(static_cast<int>(argv.size()), argv.data(), out, err), 0)
            << err.str();
        const ImageMetadata m = ReadImageFile(Path("out.tif")).metadata;
        EXPECT_EQ(m.icc_profile == photo.metadata.icc_profile, !strip);
        EXPECT_EQ(m.orientation, strip ? 0 : 6);
        if (!strip) {
            // The tolerance allows for the resolution being stored and read back in another unit.
            EXPECT_NEAR(m.x_resolution, k300Dpi, 1e-3);
        }
    }
}

}  // namespace
}  // namespace corvex::cli
