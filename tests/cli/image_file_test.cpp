/*
 * Exercises image file reading and writing through the extension of the path. Each test works in
 * its own temporary folder, which is emptied on entry and removed afterwards. A test either writes
 * an image with WriteImageFile or hand-made bytes, then reads it with ReadImageFile. Round trips
 * compare width, height, channels, bit depth and the raw sample bytes. Refusals are checked by
 * catching ImageFileError and searching its message, and counts of folder entries show whether any
 * file besides the expected outputs was left behind.
 */
#include "cli/image_file.h"

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace corvex::cli {
namespace {

namespace fs = std::filesystem;

class ImageFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder name joins gtest's random seed and the test's name, so each test gets its own
        // folder.
        dir_ = fs::temp_directory_path() /
               ("corvex-image-file-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Anything left by an earlier run is removed first; otherwise the entry counts checked at
        // the end of some tests would include stale files.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Writes the string's bytes as they are, with no image encoding, so tests can build headers
    // and broken files by hand.
    void WriteBytes(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

    fs::path dir_;
};

// Fills every sample byte from a Mersenne Twister seeded with seed, so the same arguments always
// give the same image; Allocate is called after the dimensions and depth are set, since the byte
// buffer's size depends on them.
FileImage RandomImage(std::int32_t w, std::int32_t h, int channels, int bits, unsigned seed) {
    FileImage image;
    image.width = w;
    image.height = h;
    image.channels = channels;
    image.bits = bits;
    image.Allocate();
    std::mt19937 rng(seed);
    // rng() yields 32-bit values; the cast keeps only the low byte of each.
    for (std::uint8_t& b : image.bytes) b = static_cast<std::uint8_t>(rng());
    return image;
}

TEST_F(ImageFileTest, EveryFormatDepthAndModelRoundTrips) {
    struct Case {
        const char* name;
        int channels, bits;
    };
    // PNG, TIFF and PNM are each paired with grey and RGB at 8 and 16 bits; "g.TIF" checks that an
    // upper-case extension is recognised, and .pnm carries both grey and colour.
    const Case cases[] = {
        {"a.png", 1, 8},  {"b.png", 3, 8},  {"c.png", 1, 16}, {"d.png", 3, 16}, {"e.tif", 1, 8},
        {"f.tiff", 3, 8}, {"g.TIF", 1, 16}, {"h.tif", 3, 16}, {"i.pgm", 1, 8},  {"j.ppm", 3, 8},
        {"k.pgm", 1, 16}, {"l.ppm", 3, 16}, {"m.pnm", 1, 16}, {"n.pnm", 3, 8},
    };
    // Each case gets its own seed, so no two files hold the same samples.
    unsigned seed = 1;
    for (const Case& c : cases) {
        const FileImage image = RandomImage(37, 11, c.channels, c.bits, seed++);
        WriteImageFile(Path(c.name), image);
        const FileImage back = ReadImageFile(Path(c.name));
        EXPECT_EQ(back.width, 37) << c.name;
        EXPECT_EQ(back.height, 11) << c.name;
        EXPECT_EQ(back.channels, c.channels) << c.name;
        EXPECT_EQ(back.bits, c.bits) << c.name;
        EXPECT_TRUE(back.bytes == image.bytes) << c.name;
    }
    // Nothing but the outputs is left in the folder (no temporary files).
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()),
              std::ssize(cases));
}

// The 16-bit sample bytes are read most significant first: '\x03' '\xff' is 1023, the maximum, and
// becomes 65535. With maximum 15, the sample 7 becomes 7 * 255 / 15 = 119.
TEST_F(ImageFileTest, PnmHeadersWithCommentsAndOddMaximumValues) {
    // Maximum 1023: 16-bit samples scaled to 65535; maximum 15: 8-bit scaled to 255.
    WriteBytes("ten.pgm",
               std::string("P5\n# comment\n2 1\n1023\n") + '\x03' + '\xff' + '\x01' + '\x00');
    const FileImage ten = ReadImageFile(Path("ten.pgm"));
    ASSERT_EQ(ten.bits, 16);
    std::uint16_t v[2];
    std::memcpy(v, ten.bytes.data(), 4);
    EXPECT_EQ(v[0], 65535);
    EXPECT_EQ(v[1], 16400);  // 256 * 65535 / 1023 = 16400.0...
    WriteBytes("four.ppm", std::string("P6 1 1 15\n") + '\x0f' + '\x00' + '\x07');
    const FileImage four = ReadImageFile(Path("four.ppm"));
    ASSERT_EQ(four.bits, 8);
    EXPECT_EQ(four.bytes, (std::vector<std::uint8_t>{255, 0, 119}));
}

TEST_F(ImageFileTest, BadFilesAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // Each entry pairs hand-made bytes with a phrase that must appear in the error message next to
    // the file's path: an empty file, unknown bytes, unsupported PNM variants, too few pixel
    // bytes, an out-of-range maximum, a zero dimension, a size too large to accept, and PNG and
    // TIFF files that end early.
    const Case cases[] = {
        {"empty.png", "", "empty"},
        {"text.png", "hello world", "not a PNG, TIFF, PGM or PPM"},
        {"plain.pgm", "P2\n1 1\n255\n7\n", "plain-text"},
        {"bits.pbm", "P4\n8 1\n\x01", "black-and-white"},
        {"pam.pam", "P7\nWIDTH 1\n", "PAM"},
        {"short.ppm", "P6\n4 4\n255\n\x01\x02\x03", "truncated"},
        {"badmax.pgm", "P5\n1 1\n70000\n\x01\x02", "maximum value"},
        {"zero.pgm", "P5\n0 5\n255\n", "empty"},
        {"huge.pgm", "P5\n2000000 2000000\n255\n", "too large"},
        {"broken.png", "\x89PNG\r\n\x1a\n\x00\x00", "PNG"},
        {"broken.tif", "II*\x00\x08\x00\x00\x00\xff", "TIFF"},
    };
    for (const Case& c : cases) {
        WriteBytes(c.name, c.bytes);
        try {
            ReadImageFile(Path(c.name));
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const ImageFileError& e) {
            const std::string what = e.what();
            // The message must name the path, so a user reading it knows which file was refused.
            EXPECT_NE(what.find(Path(c.name)), std::string::npos) << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
        }
    }
    // A path that does not exist is also reported as ImageFileError rather than through some other
    // exception.
    EXPECT_THROW(ReadImageFile(Path("missing.png")), ImageFileError);
}

// Builds an RGBA PNG with libpng's simplified API and a 4-sample TIFF with an unassociated alpha
// extra sample; both must be refused with a message about transparency.
TEST_F(ImageFileTest, TransparencyIsRefused) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = 2;
    png.height = 2;
    png.format = PNG_FORMAT_RGBA;
    const std::uint8_t rgba[16] = {};
    ASSERT_TRUE(png_image_write_to_file(&png, Path("alpha.png").c_str(), 0, rgba, 0, nullptr));

    TIFF* tiff = TIFFOpen(Path("alpha.tif").c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    // One row of 2 pixels times 4 samples of 8 bits is 8 bytes.
    std::uint8_t row[8] = {};
    TIFFWriteScanline(tiff, row, 0, 0);
    TIFFClose(tiff);

    for (const char* name : {"alpha.png", "alpha.tif"}) {
        try {
            ReadImageFile(Path(name));
            ADD_FAILURE() << name << " was accepted";
        } catch (const ImageFileError& e) {
            EXPECT_NE(std::string(e.what()).find("transparency"), std::string::npos) << e.what();
        }
    }
}

// Palette and low-depth grey PNGs are other encodings of RGB and grey: they are widened.
TEST_F(ImageFileTest, PalettePngReadsAsRgb) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = 3;
    png.height = 1;
    png.format = PNG_FORMAT_RGB_COLORMAP;
    png.colormap_entries = 2;
    const std::uint8_t colormap[6] = {10, 20, 30, 200, 150, 100};
    // Index 1 maps to (200, 150, 100) and index 0 to (10, 20, 30), so the indexes 1, 0, 1 expand
    // to the nine bytes expected below.
    const std::uint8_t indexes[3] = {1, 0, 1};
    ASSERT_TRUE(png_image_write_to_file(&png, Path("palette.png").c_str(), 0, indexes, 0,
                                        colormap));
    const FileImage image = ReadImageFile(Path("palette.png"));
    EXPECT_EQ(image.channels, 3);
    EXPECT_EQ(image.bits, 8);
    EXPECT_EQ(image.bytes,
              (std::vector<std::uint8_t>{200, 150, 100, 10, 20, 30, 200, 150, 100}));
}

// Tiled and planar TIFF files read into the same interleaved samples.
TEST_F(ImageFileTest, TiledAndPlanarTiffs) {
    // Neither 40 nor 21 is a multiple of 16, so the right and bottom tiles are only partly covered
    // by the image: tiles start at x = 0, 16 and 32 and at y = 0 and 16, which gives 6 tiles per
    // sample plane.
    const std::int32_t w = 40, h = 21;
    const FileImage image = RandomImage(w, h, 3, 16, 9);
    for (bool tiled : {false, true}) {
        TIFF* tiff = TIFFOpen(Path("planar.tif").c_str(), "w");
        ASSERT_NE(tiff, nullptr);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
        if (tiled) {
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
            std::vector<std::uint16_t> tile(16 * 16);
            for (int s = 0; s < 3; ++s) {
                for (int ty = 0; ty < h; ty += 16) {
                    for (int tx = 0; tx < w; tx += 16) {
                        // The tile is cleared each time, so positions outside the image are
                        // written as zeros rather than as data from the previous tile.
                        std::fill(tile.begin(), tile.end(), 0);
                        for (int y = ty; y < std::min(h, ty + 16); ++y) {
                            for (int x = tx; x < std::min(w, tx + 16); ++x) {
                                // Row(y) holds interleaved 16-bit samples, so sample s of pixel x
                                // starts at byte (x * 3 + s) * 2; each is copied into the plane
                                // for s alone.
                                std::memcpy(&tile[(y - ty) * 16 + (x - tx)],
                                            image.Row(y) + (x * 3 + s) * 2, 2);
                            }
                        }
                        TIFFWriteTile(tiff, tile.data(), tx, ty, 0, static_cast<std::uint16_t>(s));
                    }
                }
            }
        } else {
            std::vector<std::uint16_t> line(w);
            for (int s = 0; s < 3; ++s) {
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x)
                        std::memcpy(&line[x], image.Row(y) + (x * 3 + s) * 2, 2);
                    // With separate planes, each of the 3 samples gets its own full set of h
                    // scanlines, selected by the last argument.
                    TIFFWriteScanline(tiff, line.data(), y, static_cast<std::uint16_t>(s));
                }
            }
        }
        TIFFClose(tiff);
        const FileImage back = ReadImageFile(Path("planar.tif"));
        EXPECT_TRUE(back.bytes == image.bytes) << (tiled ? "tiled" : "stripped");
    }
}

// Every prefix and a few corruptions of valid files: a clear refusal or an image, never a
// crash (the PNG reader's long jumps and libtiff's error paths included).
TEST_F(ImageFileTest, TruncatedAndCorruptedFilesFailCleanly) {
    for (const char* name : {"v.png", "v.tif", "v.ppm"}) {
        WriteImageFile(Path(name), RandomImage(19, 13, 3, 16, 4));
        std::ifstream in(Path(name), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::mt19937 rng(7);
        // The step is 1 + cut / 16: every length up to 16 is tried, then the step widens (16 to
        // 18, then 32 to 35), so long files stay quick to test.
        for (std::size_t cut = 0; cut < bytes.size(); cut += 1 + cut / 16) {
            WriteBytes("cut", bytes.substr(0, cut));
            try {
                ReadImageFile(Path("cut"));
            } catch (const ImageFileError&) {
            }
            std::string damaged = bytes;
            // Four random positions get random bytes; a damaged file that is still accepted must
            // hold exactly RowBytes times height sample bytes.
            for (int i = 0; i < 4; ++i) damaged[rng() % damaged.size()] = static_cast<char>(rng());
            WriteBytes("damaged", damaged);
            try {
                const FileImage image = ReadImageFile(Path("damaged"));
                EXPECT_EQ(image.bytes.size(), image.RowBytes() * image.height);
            } catch (const ImageFileError&) {
            }
        }
    }
}

TEST_F(ImageFileTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    const FileImage image = RandomImage(5, 5, 1, 8, 3);
    WriteBytes("keep.pgm", "old contents");
    FileImage bad = image;
    // Allocate is called again because changing channels changes the buffer size.
    bad.channels = 3;  // a PGM cannot hold it
    bad.Allocate();
    EXPECT_THROW(WriteImageFile(Path("keep.pgm"), bad), ImageFileError);
    // The three failures are an image the format cannot hold, an extension with no writer, and a
    // folder that does not exist; afterwards the folder must contain only keep.pgm, unchanged.
    EXPECT_THROW(WriteImageFile(Path("keep.bmp"), image), ImageFileError);
    EXPECT_THROW(WriteImageFile(Path("no-such-folder/out.png"), image), ImageFileError);
    std::ifstream kept(Path("keep.pgm"));
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "old contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace corvex::cli
