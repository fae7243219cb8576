// The two-dimensional transforms through a plan made once, and the batching of rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "math/fft_2d.h"
#include "math/fft_data_container.h"
#include "math/fft_kernels.h"
#include "platform/parallel_for.h"
#include "tests/math/direct_dft.h"

namespace {

// Every allocation of the process is counted while `g_counting` is set.
std::atomic<bool> g_counting{false};
// Reset to zero before each measured stretch; both counters are shared by the replaced global
// operators below.
std::atomic<int> g_allocations{0};

// Counts the allocation only while g_counting is set, then takes the memory from malloc or, when
// the alignment is larger than the default, from aligned_alloc.
void* CountedAllocation(std::size_t size, std::size_t alignment) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1);
    // aligned_alloc needs a size that is a multiple of the alignment, so the size is rounded up.
    // For example, 100 bytes at 64 alignment gives (1 + 1) * 64 = 128.
    const std::size_t rounded = (size / alignment + 1) * alignment;
    void* p = alignment > alignof(std::max_align_t) ? std::aligned_alloc(alignment, rounded)
                                                    : std::malloc(size == 0 ? 1 : size);
    // A throwing operator new must report failure with bad_alloc rather than return null.
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

// Every plain and aligned form of new goes through the counter, so no allocation in the process is
// missed.
void* operator new(std::size_t size) { return CountedAllocation(size, alignof(std::max_align_t)); }
void* operator new[](std::size_t size) {
    return CountedAllocation(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t al) {
    return CountedAllocation(size, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t size, std::align_val_t al) {
    return CountedAllocation(size, static_cast<std::size_t>(al));
}
// Both malloc and aligned_alloc memory is released with free, so each delete form just calls free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace corvex::math {
namespace {

struct Size {
    int w, h;
};

// Short planes (rows in narrow batches), long prime rows and columns (chirp-z), smooth
// sizes, odd and even widths, one-sample sides.
const Size kPlanSizes[] = {{1, 1},   {7, 7},    {48, 6},   {101, 16}, {20173, 3},
                           {600, 480}, {1009, 101}, {250, 4801}, {16, 101}, {3, 2}};

using Plane = std::vector<float>;

// The four transforms in the order a filter uses them, each result kept.
struct Results {
    // The full-spectrum forward result, its inverse, the half-spectrum forward result and its real
    // inverse.
    Plane forward_re, forward_im, inverse, half_re, half_im, real_inverse;
};

template <typename Forward, typename Inverse, typename ForwardReal, typename InverseReal>
Results RunAll(const Plane& plane, const Forward& forward, const Inverse& inverse,
               const ForwardReal& forward_real, const InverseReal& inverse_real) {
    Results r;
    r.forward_re = plane;
    // The two forward calls get different imaginary fills. RealPathMatchesTheComplexPath can then
    // match them bin for bin only if neither forward transform reads the incoming imaginary
    // values.
    r.forward_im.assign(plane.size(), 5.0f);
    forward(r.forward_re.data(), r.forward_im.data());
    // The inverse works on a copy, so the forward result kept in r stays unchanged.
    Plane re = r.forward_re, im = r.forward_im;
    inverse(re.data(), im.data());
    r.inverse = re;
    r.half_re = plane;
    r.half_im.assign(plane.size(), -2.0f);
    forward_real(r.half_re.data(), r.half_im.data());
    re = r.half_re;
    im = r.half_im;
    inverse_real(re.data(), im.data());
    r.real_inverse = re;
    return r;
}

// Sizes are passed on every call here, against the plan below, which holds them from construction.
Results ThroughFreeFunctions(const Plane& plane, int w, int h) {
    return RunAll(
        plane, [&](float* re, float* im) { ForwardFFT2D(re, im, w, h); },
        [&](float* re, float* im) { InverseFFT2D(re, im, w, h); },
        [&](float* re, float* im) { ForwardRealFFT2D(re, im, w, h); },
        [&](float* re, float* im) { InverseRealFFT2D(re, im, w, h); });
}

Results ThroughPlan(Fft2DPlan& plan, const Plane& plane) {
    return RunAll(
        plane, [&](float* re, float* im) { plan.Forward(re, im); },
        [&](float* re, float* im) { plan.Inverse(re, im); },
        [&](float* re, float* im) { plan.ForwardReal(re, im); },
        [&](float* re, float* im) { plan.InverseReal(re, im); });
}

// Compares exactly, element by element, for all six arrays.
void ExpectSame(const Results& a, const Results& b, int w, int h) {
    EXPECT_EQ(a.forward_re, b.forward_re) << w << "x" << h;
    EXPECT_EQ(a.forward_im, b.forward_im) << w << "x" << h;
    EXPECT_EQ(a.inverse, b.inverse) << w << "x" << h;
    EXPECT_EQ(a.half_re, b.half_re) << w << "x" << h;
    EXPECT_EQ(a.half_im, b.half_im) << w << "x" << h;
    EXPECT_EQ(a.real_inverse, b.real_inverse) << w << "x" << h;
}

TEST(Fft2DPlan, GivesTheNumbersOfTheFreeFunctionsEveryTime) {
    for (const Size s : kPlanSizes) {
        const Plane first = testing::RandomPlane(std::size_t(s.w) * s.h, 71);
        const Plane second = testing::RandomPlane(std::size_t(s.w) * s.h, 72);
        // One plan serves both planes, so anything left behind by the first run would show up in
        // the second.
        Fft2DPlan plan(s.w, s.h);
        EXPECT_EQ(plan.Width(), s.w);
        EXPECT_EQ(plan.Height(), s.h);
        ExpectSame(ThroughPlan(plan, first), ThroughFreeFunctions(first, s.w, s.h), s.w, s.h);
        ExpectSame(ThroughPlan(plan, second), ThroughFreeFunctions(second, s.w, s.h), s.w, s.h);
    }
}

TEST(Fft2DPlan, RepeatedTransformsAllocateNothing) {
    for (const Size s : {Size{600, 480}, Size{101, 16}, Size{1009, 101}}) {
        Plane re = testing::RandomPlane(std::size_t(s.w) * s.h, 81);
        Plane im(re.size());
        Fft2DPlan plan(s.w, s.h);
        // These two warm-up calls are left out of the count, so only later repeated calls are
        // measured.
        plan.ForwardReal(re.data(), im.data());  // first use: threads started, pages touched
        plan.InverseReal(re.data(), im.data());
        // Each of the three measured rounds mixes the real and complex pairs on the same arrays.
        g_allocations = 0;
        g_counting = true;
        for (int i = 0; i < 3; ++i) {
            plan.ForwardReal(re.data(), im.data());
            plan.InverseReal(re.data(), im.data());
            plan.Forward(re.data(), im.data());
            plan.Inverse(re.data(), im.data());
        }
        g_counting = false;
        EXPECT_EQ(g_allocations.load(), 0) << s.w << "x" << s.h;
    }
}

// A container keeps the plan of its size: its repeated built-in transforms allocate
// nothing and give the numbers of the free functions.
TEST(Fft2DPlan, ContainerTransformsKeepTheirPlan) {
    const int w = 120, h = 97;
    const Plane plane = testing::RandomPlane(std::size_t(w) * h, 111);
    TFFTDataContainer fft(w, h, true);
    ASSERT_TRUE(fft.IsValid());
    std::copy(plane.begin(), plane.end(), fft.ImageDataPtr());
    // A return value of 0 means success, and the first forward call builds the plan the container
    // keeps.
    ASSERT_EQ(fft.ForwardFFTRadix(), 0);  // first use makes the plan
    ASSERT_EQ(fft.InverseFFTRadix(), 0);
    // The inverse overwrote the data, so the plane is copied in again before the measured call.
    std::copy(plane.begin(), plane.end(), fft.ImageDataPtr());
    g_allocations = 0;
    g_counting = true;
    const std::int32_t forward = fft.ForwardFFTRadix();
    g_counting = false;
    EXPECT_EQ(forward, 0);
    EXPECT_EQ(g_allocations.load(), 0);
    // im is zero-filled by vector construction, and the container's imaginary output is compared
    // against the free function fed those zeros.
    Plane re = plane, im(plane.size());
    ForwardFFT2D(re.data(), im.data(), w, h);
    EXPECT_TRUE(std::equal(re.begin(), re.end(), fft.ImageDataPtr()));
    EXPECT_TRUE(std::equal(im.begin(), im.end(), fft.ComplexDataPtr()));
}

TEST(Fft2DPlan, EmptySizesDoNothing) {
    float re[1] = {3.0f}, im[1] = {4.0f};
    // Zero or negative sides must leave the one-element arrays untouched through all four calls.
    for (const Size s : {Size{0, 5}, Size{5, 0}, Size{-1, -1}}) {
        Fft2DPlan plan(s.w, s.h);
        plan.Forward(re, im);
        plan.Inverse(re, im);
        plan.ForwardReal(re, im);
        plan.InverseReal(re, im);
    }
    EXPECT_EQ(re[0], 3.0f);
    EXPECT_EQ(im[0], 4.0f);
}

// Planes of few rows go in narrow batches when more threads share them, in wide ones on
// one thread: both give the same numbers, with every instruction set this processor runs.
TEST(Fft2DRows, NarrowAndWideBatchesAgree) {
    const int saved = ParallelThreadCount();
    for (const char* isa : {"baseline", "avx2", "avx512"}) {
        // Returns null for an instruction set this build or processor lacks, and that set is then
        // skipped.
        const detail::FftKernelTable* table = detail::FftKernelsFor(isa);
        if (table == nullptr) continue;
        detail::OverrideFftKernels(table);
        for (const Size s : {Size{101, 16}, Size{48, 11}, Size{20173, 12}}) {
            const Plane plane = testing::RandomPlane(std::size_t(s.w) * s.h, 91);
            // One thread makes the rows go in wide batches, and two threads make them go in narrow
            // ones.
            SetParallelThreadCount(1);
            const Results wide = ThroughFreeFunctions(plane, s.w, s.h);
            SetParallelThreadCount(2);
            const Results narrow = ThroughFreeFunctions(plane, s.w, s.h);
            SCOPED_TRACE(isa);
            ExpectSame(wide, narrow, s.w, s.h);
        }
        // Passing null puts back the default kernel table before the next set or test.
        detail::OverrideFftKernels(nullptr);
    }
    // Puts back the thread count saved at the start, so later tests run with the pool they expect.
    SetParallelThreadCount(saved);
}

// The half-spectrum pair against the full-spectrum pair on large and short planes: the
// same half spectrum, and the same plane back after a symmetric filter.
TEST(Fft2DRows, RealPathMatchesTheComplexPath) {
    for (const Size s : kPlanSizes) {
        const std::size_t count = std::size_t(s.w) * s.h;
        const Plane plane = testing::RandomPlane(count, 101);
        const Results r = ThroughFreeFunctions(plane, s.w, s.h);
        for (int v = 0; v < s.h; ++v) {
            // The half spectrum holds w/2 + 1 columns; for example, w = 7 checks u = 0..3.
            for (int u = 0; u <= s.w / 2; ++u) {
                const std::size_t i = std::size_t(v) * s.w + u;
                ASSERT_EQ(r.half_re[i], r.forward_re[i]) << s.w << "x" << s.h << " " << u << "," << v;
                ASSERT_EQ(r.half_im[i], r.forward_im[i]) << s.w << "x" << s.h << " " << u << "," << v;
            }
        }
        // err measures the real inverse against the complex inverse, scaled by the plane's energy;
        // worst tracks the largest round-trip error of the complex path.
        double err = 0, ref = 0;
        float worst = 0;
        for (std::size_t i = 0; i < count; ++i) {
            err += (r.real_inverse[i] - r.inverse[i]) * double(r.real_inverse[i] - r.inverse[i]);
            ref += double(plane[i]) * plane[i];
            worst = std::max(worst, std::abs(r.inverse[i] - plane[i]));
        }
        EXPECT_LT(std::sqrt(err / ref), testing::FloatTolerance(count)) << s.w << "x" << s.h;
        EXPECT_LT(worst, 2e-5f) << s.w << "x" << s.h;
    }
}

}  // namespace
}  // namespace corvex::math
