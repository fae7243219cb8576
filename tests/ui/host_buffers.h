// A host image for a dialog's headless tests, with its own input and output buffers. Rows
// are padded (the output's more than the input's) to show stride mistakes; the output
// starts filled with kUntouched.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "host/host_image.h"
#include "image/job_sink.h"

namespace corvex::ui::testing {

inline constexpr std::uint8_t kUntouched = 0xA5;  // what the output buffer holds before a run

// The tone in [0, 1] of channel `channel` of pixel (x, y); `rng` is drawn from once per
// sample, in row order.
using SampleTone = std::function<double(int x, int y, int channel, std::mt19937& rng)>;

struct HostBuffers {
    HostBuffers(int width, int height, bool color, int bits, unsigned seed,
                const SampleTone& tone) {
        const int channels = color ? 3 : 1;
        const int bytes = bits / 8;
        image.PS_Width = width;
        image.PS_Height = height;
        image.ColorImage = color;
        image.BPP = channels * bits;
        image.Stride = width * channels * bytes + 6;
        image.OutStride = image.Stride + 4;
        in.resize(std::size_t(image.Stride) * height);
        out.assign(std::size_t(image.OutStride) * height, kUntouched);
        std::mt19937 rng(seed);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width * channels; ++x) {
                const double value = std::clamp(tone(x / channels, y, x % channels, rng), 0.0, 1.0);
                std::uint8_t* at = in.data() + std::size_t(y) * image.Stride + x * bytes;
                if (bytes == 1) {
                    *at = std::uint8_t(value * 255);
                } else {
                    const auto s = std::uint16_t(value * 32768);
                    std::memcpy(at, &s, 2);
                }
            }
        }
        image.inData = in.data();
        image.outData = out.data();
    }

    // The output `run(image, settings, sink)` writes into a fresh buffer: what OK must
    // produce when `run` is the filter's job on the host buffers.
    template <class Settings, class Run>
    std::vector<std::uint8_t> RunOn(const Settings& settings, Run run) const {
        std::vector<std::uint8_t> expected(out.size(), kUntouched);
        host::HostImage copy = image;
        copy.outData = expected.data();
        NullJobSink sink;
        EXPECT_TRUE(run(copy, settings, sink));
        return expected;
    }

    bool OutputUntouched() const {
        return std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == kUntouched; });
    }

    host::HostImage image;
    std::vector<std::uint8_t> in;
    std::vector<std::uint8_t> out;
};

}  // namespace corvex::ui::testing
