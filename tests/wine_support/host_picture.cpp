/*
 * Builds repeatable test pictures and moves their samples between the file scale (PNM, 0..255 or
 * 0..65535) and the host's buffer. MakePicture fills interleaved, row-major samples from a shade
 * function plus seeded noise. HostBuffer and HostToFile map those samples to and from the host's
 * bytes, little-endian, with 16-bit values on 0..32768. WritePnm and ReadPnm carry the same
 * samples through big-endian PNM files for the command-line tool.
 */
#include "tests/wine_support/host_picture.h"

#include <algorithm>
#include <fstream>
#include <random>

namespace corvex::wine {

double CheckerShade(int x, int y, int channel, int /*width*/) {
    return ((x / 9 + y / 7) % 2 ? 0.7 : 0.25) + 0.1 * channel;
}

double RampShade(int x, int y, int channel, int width) {
    return 0.05 + 0.7 * x / width + ((x / 9 + y / 7) % 2 ? 0.08 : 0.0) + 0.05 * channel;
}

Picture MakePicture(const Mode& mode, int width, int height, Shade shade) {
    // A fixed seed makes every call give the same noise, so the host and the tool see identical
    // input.
    std::mt19937 rng(11);
    const unsigned full = mode.bytes == 1 ? 255 : 65535;
    Picture picture{mode, width, height, {}};
    picture.samples.resize(std::size_t(width) * height * mode.channels);
    for (std::size_t i = 0; i < picture.samples.size(); ++i) {
        const std::size_t pixel = i / mode.channels;
        const int x = int(pixel % width), y = int(pixel / width);
        const double base = shade(x, y, int(i % mode.channels), width);
        // The noise is below full/20, so 0..11 at 8 bits and 0..3275 at 16. For the checker's
        // brightest third channel, 0.9 * 255 = 229, plus 11 stays under 255.
        picture.samples[i] = unsigned(base * full) + rng() % (full / 20);
    }
    return picture;
}

namespace {

// The tool's scale between 16-bit files (0..65535) and the host (0..32768).
std::uint32_t FileToHost16(std::uint32_t f) {
    // Adding 65535, half the divisor, rounds to the nearest value: 65535 maps to 32768, and 1 maps
    // to 1.
    return std::uint32_t((std::uint64_t{f} * 65536u + 65535u) / 131070u);
}

}  // namespace

Bytes HostBuffer(const Picture& picture) {
    Bytes out;
    for (unsigned v : picture.samples) {
        if (picture.mode.bytes == 1) {
            out.push_back(std::uint8_t(v));
        } else {
            const std::uint32_t h = FileToHost16(v);
            out.push_back(std::uint8_t(h));
            out.push_back(std::uint8_t(h >> 8));
        }
    }
    return out;
}

Bytes NoiseBytes(std::size_t size) {
    Bytes bytes(size);
    std::mt19937 rng(3);
    for (std::uint8_t& b : bytes) b = std::uint8_t(rng());
    return bytes;
}

void WritePnm(const std::filesystem::path& path, const Picture& picture) {
    std::ofstream file(path, std::ios::binary);
    file << (picture.mode.channels == 3 ? "P6" : "P5") << "\n"
         << picture.width << " " << picture.height << "\n"
         << (picture.mode.bytes == 1 ? 255 : 65535) << "\n";
    for (unsigned v : picture.samples) {
        if (picture.mode.bytes == 2) file.put(char(v >> 8));
        file.put(char(v & 0xFF));
    }
}

std::vector<unsigned> ReadPnm(const std::filesystem::path& path, const Picture& like) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    file >> magic >> width >> height >> maximum;
    // Skips the single whitespace byte that ends the header before the raw samples.
    file.get();
    if (width != like.width || height != like.height) return {};
    std::vector<unsigned> samples(like.samples.size());
    for (unsigned& v : samples) {
        v = std::uint8_t(file.get());
        if (like.mode.bytes == 2) v = (v << 8) | std::uint8_t(file.get());
    }
    // A short file fails the stream and then yields an empty vector, as a size mismatch does.
    return file ? samples : std::vector<unsigned>{};
}

std::vector<unsigned> HostToFile(const Mode& mode, const Bytes& host) {
    std::vector<unsigned> samples;
    for (std::size_t i = 0; i < host.size(); i += mode.bytes) {
        if (mode.bytes == 1) {
            samples.push_back(host[i]);
        } else {
            // h * 65535 / 32768 rounded to nearest, halves to even.
            const std::uint32_t product = std::uint32_t(host[i] | host[i + 1] << 8) * 65535u;
            std::uint32_t quotient = product >> 15;
            const std::uint32_t remainder = product & 32767u;
            if (remainder > 16384u || (remainder == 16384u && (quotient & 1u) != 0)) ++quotient;
            // Host values above 32768 would give more than 65535 and are clamped; 32768 gives
            // exactly 65535.
            samples.push_back(std::min<std::uint32_t>(quotient, 65535u));
        }
    }
    return samples;
}

}  // namespace corvex::wine
