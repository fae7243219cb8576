// Test pictures for the host runs: file samples of a picture with edges and noise, written as
// the command-line tool's PNM input, given to the host in its own scale, and host output
// mapped back to the tool's file scale for comparison.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace corvex::wine {

using Bytes = std::vector<std::uint8_t>;

// A host image mode as testhost.exe names it.
struct Mode {
    const char* name;
    int channels;
    int bytes;
};
inline constexpr Mode kRgb8{"rgb8", 3, 1}, kRgb16{"rgb16", 3, 2}, kGray16{"gray16", 1, 2};

// Brightness 0..1 (before noise) of channel `channel` at (x, y) of a width x height picture.
using Shade = double (*)(int x, int y, int channel, int width);

// Squares of 9 x 7 pixels alternating between dark and light, each channel a little lighter.
double CheckerShade(int x, int y, int channel, int width);

// A ramp from dark (left) to light (right) under faint squares of 9 x 7 pixels, each channel
// a little lighter: every brightness occurs, and edges of every strength.
double RampShade(int x, int y, int channel, int width);

// A picture in file values (0..255 or 0..65535), interleaved channels, rows top to bottom.
struct Picture {
    Mode mode;
    int width;
    int height;
    std::vector<unsigned> samples;
};

// `shade` plus up to 5% of noise, the same for every call.
Picture MakePicture(const Mode& mode, int width, int height, Shade shade = CheckerShade);

// The picture in the host's little-endian buffer (16-bit: 0..32768, as the tool scales).
Bytes HostBuffer(const Picture& picture);

// `size` bytes of noise, the same for every call.
Bytes NoiseBytes(std::size_t size);

// Binary PGM/PPM of the picture.
void WritePnm(const std::filesystem::path& path, const Picture& picture);

// Samples of a binary PGM/PPM written by the tool (header of four words, no comments) with
// the shape of `like`; empty when the file is missing, short or of another size.
std::vector<unsigned> ReadPnm(const std::filesystem::path& path, const Picture& like);

// The host's output mapped back to the file scale, as the tool writes it.
std::vector<unsigned> HostToFile(const Mode& mode, const Bytes& host);

}  // namespace corvex::wine
