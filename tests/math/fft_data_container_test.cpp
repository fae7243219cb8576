/*
 * Exercises TFFTDataContainer, which holds an image plane and a complex plane, reached through
 * ImageDataPtr and ComplexDataPtr, and transforms them in place. The tests check a delta's phase
 * ramp on sizes too large for a direct DFT, forward/inverse round trips, equal results from the
 * threaded and single-thread names, and the real-input path against the complex one. They also
 * check concurrent use from several threads, and the return codes and messages when allocation
 * failed. Messages shown to the user are read with platform::TakeShownErrorMessages, which the
 * tests also call beforehand to discard earlier ones.
 */
#include "math/fft_data_container.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <thread>

#include "platform/messages.h"
#include "tests/math/direct_dft.h"

namespace corvex::math {
namespace {

// Writes only the image plane; the complex plane keeps whatever the container held.
void FillRandom(TFFTDataContainer& c, unsigned seed) {
    const auto values = testing::RandomPlane(c.SampleCount(), seed);
    std::copy(values.begin(), values.end(), c.ImageDataPtr());
}

// A delta at (x0, y0) has the spectrum exp(-2 pi i (u x0 / W + v y0 / H)) at index
// v * W + u: checks sign, scale and layout on sizes too large for a direct DFT, including
// a prime length above the old limit of the transform.
TEST(TFFTDataContainer, DeltaTransformsToAKnownPhaseRamp) {
    struct Case {
        int w, h, x0, y0;
    };
    for (const Case c : {Case{1, 1, 0, 0}, Case{7, 7, 0, 0}, Case{4, 2, 1, 0}, Case{20, 13, 3, 5},
                         Case{20161, 2, 9, 1}, Case{20173, 3, 5, 2}, Case{3, 20173, 1, 7}}) {
        TFFTDataContainer fft(c.w, c.h, true);
        ASSERT_TRUE(fft.IsValid());
        fft.SetPixel(c.x0, c.y0, 1.0f);
        EXPECT_EQ(fft.ForwardFFT(), 0);
        double worst = 0;
        for (int v = 0; v < c.h; ++v) {
            for (int u = 0; u < c.w; ++u) {
                // The products u * x0 are reduced modulo the length in 64-bit integers before
                // scaling, which keeps the phase small for lengths like 20173; for w = 20, u = 7,
                // x0 = 3 the term is (21 % 20) / 20 = 0.05.
                const double phase = -2 * std::numbers::pi *
                                     (double((std::int64_t{u} * c.x0) % c.w) / c.w +
                                      double((std::int64_t{v} * c.y0) % c.h) / c.h);
                const auto got = fft.GetComplexPixel(u, v);
                // The expected value has unit magnitude, so worst is an absolute error on each
                // bin.
                worst = std::max(worst, std::abs(std::complex<double>(got.Real, got.Imag) -
                                                 std::polar(1.0, phase)));
            }
        }
        EXPECT_LT(worst, 1e-5) << c.w << "x" << c.h;
    }
    // None of these sizes may show an error message.
    EXPECT_TRUE(platform::TakeShownErrorMessages().empty());
}

TEST(TFFTDataContainer, InverseAfterForwardGivesBackThePlane) {
    for (auto [w, h] : {std::pair{1, 1}, {7, 7}, {64, 48}, {101, 30}}) {
        TFFTDataContainer fft(w, h, true);
        FillRandom(fft, 3);
        const std::vector<float> plane(fft.ImageDataPtr(), fft.ImageDataPtr() + fft.SampleCount());
        // The complex plane is filled with 5 before the forward transform, so the round trip only
        // succeeds if that transform overwrites it.
        std::fill(fft.ComplexDataPtr(), fft.ComplexDataPtr() + fft.SampleCount(), 5.0f);
        fft.ForwardFFT();
        fft.InverseFFT();
        for (std::size_t i = 0; i < plane.size(); ++i) {
            ASSERT_NEAR(fft.ImageDataPtr()[i], plane[i], 1e-5f) << w << "x" << h << " @" << i;
        }
    }
}

TEST(TFFTDataContainer, SingleThreadNamesGiveTheSameResult) {
    TFFTDataContainer a(90, 77, true), b(90, 77, true);
    FillRandom(a, 8);
    FillRandom(b, 8);
    EXPECT_EQ(a.ForwardFFTRadix(), 0);
    EXPECT_EQ(b.ForwardFFTRadixSingleThread(), 0);
    // Both planes must match bit for bit, not just within a tolerance.
    EXPECT_TRUE(std::equal(a.ImageDataPtr(), a.ImageDataPtr() + a.SampleCount(), b.ImageDataPtr()));
    EXPECT_TRUE(
        std::equal(a.ComplexDataPtr(), a.ComplexDataPtr() + a.SampleCount(), b.ComplexDataPtr()));
    EXPECT_EQ(a.InverseFFTRadix(), 0);
    EXPECT_EQ(b.InverseFFTRadixSingleThread(), 0);
    EXPECT_TRUE(std::equal(a.ImageDataPtr(), a.ImageDataPtr() + a.SampleCount(), b.ImageDataPtr()));
}

TEST(TFFTDataContainer, RealInputInterfaceMatchesTheComplexPath) {
    const int w = 48, h = 31;
    TFFTDataContainer full(w, h, true), half(w, h, true);
    FillRandom(full, 9);
    FillRandom(half, 9);
    full.ForwardFFT();
    EXPECT_EQ(half.ForwardRealFFT(), 0);
    for (int v = 0; v < h; ++v) {
        for (int u = 0; u <= w / 2; ++u) {
            // Real and imaginary readouts must be bit-identical on columns 0..w/2, i.e. 0..24 for
            // w = 48.
            ASSERT_EQ(half.GetPixel(u, v), full.GetPixel(u, v));
            ASSERT_EQ(half.GetComplexPixel(u, v).Imag, full.GetComplexPixel(u, v).Imag);
        }
    }
    full.InverseFFT();
    EXPECT_EQ(half.InverseRealFFT(), 0);
    for (int i = 0; i < w * h; ++i) {
        // After the inverses the two paths may differ by rounding, hence the 1e-6 tolerance.
        ASSERT_NEAR(half.ImageDataPtr()[i], full.ImageDataPtr()[i], 1e-6f);
    }
}

// Containers on different threads at once (each new size builds and caches its tables
// while the other thread uses the cache) give the same numbers as one at a time.
TEST(TFFTDataContainer, ContainersOnSeveralThreadsAtOnce) {
    const int sizes[][2] = {{64, 30}, {97, 61}, {30, 4801}, {1013, 7}};
    std::vector<std::vector<float>> alone;
    // Returns the spectrum followed by the reconstructed plane, so one comparison covers both
    // directions.
    auto run = [&](int w, int h) {
        TFFTDataContainer fft(w, h, true);
        FillRandom(fft, static_cast<unsigned>(w * h));
        fft.ForwardFFT();
        std::vector<float> out(fft.ComplexDataPtr(), fft.ComplexDataPtr() + fft.SampleCount());
        fft.InverseFFT();
        out.insert(out.end(), fft.ImageDataPtr(), fft.ImageDataPtr() + fft.SampleCount());
        return out;
    };
    std::vector<std::vector<float>> together(std::size(sizes));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        // Each thread writes only its own slot i of together, so no lock is needed; i is captured
        // by value because the loop variable changes.
        threads.emplace_back([&, i] { together[i] = run(sizes[i][0], sizes[i][1]); });
    }
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        // The reference runs are serial and happen after all joins.
        EXPECT_EQ(together[i], run(sizes[i][0], sizes[i][1])) << i;
    }
}

// A container whose planes could not be allocated reports the failure of each transform
// and is left alone; the dispatching operations still return 0.
TEST(TFFTDataContainer, FailuresShowTheirMessageAndReturnMinusOne) {
    // Discards any messages left by earlier tests.
    platform::TakeShownErrorMessages();
    // A container of 2e9 x 2e9 samples fails to allocate; the messages from its construction are
    // dropped on the next line so that only transform messages are counted.
    TFFTDataContainer broken(2'000'000'000, 2'000'000'000, true);
    platform::TakeShownErrorMessages();
    EXPECT_EQ(broken.ForwardFFTRadix(), -1);
    EXPECT_EQ(broken.InverseFFTRadix(), -1);
    // ForwardFFT returns 0 but still shows the same message as ForwardFFTRadix, as the comparison
    // of shown[2] with shown[0] requires.
    EXPECT_EQ(broken.ForwardFFT(), 0);
    EXPECT_EQ(broken.InverseRealFFT(), -1);
    const auto shown = platform::TakeShownErrorMessages();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], "ERROR: Failed to perform forward split-radix FFT. [1002]");
    EXPECT_EQ(shown[1], "ERROR: Failed to perform inverse split-radix FFT. [1003]");
    EXPECT_EQ(shown[2], shown[0]);
    EXPECT_EQ(shown[3], shown[1]);

    // A container constructed with false as its third argument also fails ForwardFFTRadix, with
    // exactly one message.
    TFFTDataContainer real_only(4, 4, false);
    EXPECT_EQ(real_only.ForwardFFTRadix(), -1);
    EXPECT_EQ(platform::TakeShownErrorMessages().size(), 1u);
}

}  // namespace
}  // namespace corvex::math
