// The fast solvers against the literal ones, and the solvers' defining cases.
#include "plugins/morrow/deconvolution_solvers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "literal_solvers.h"
#include "test_planes.h"

namespace corvex::morrow {
namespace {

using testing::FromPlane;
using testing::RecordingSink;
using testing::ToPlane;
using Type = TGDDeconvolutionType;

// All seven solver types; the tests that loop over this run every case once per type.
constexpr Type kAllTypes[] = {Type::GD_VC, Type::GD_JVC, Type::GD_LW, Type::GD_LR,
                              Type::GD_ME, Type::GD_TV,  Type::GD_WD};

// Runs the engine's solver on a copy of g.
std::vector<float> FastSolve(const std::vector<float>& g, std::int32_t w, std::int32_t h,
                             const std::vector<float>& kernel, const SolverSettings& s,
                             JobSink& sink, SolveOutcome* outcome = nullptr) {
    // A new solver object per call, so no state is carried over from earlier runs.
    DeconvolutionSolvers solvers(w, h);
    // The kernel is copied raw as kernel.size() floats; callers pass w*h samples with the origin
    // at index 0.
    std::memcpy(solvers.KernelPlane(), kernel.data(), kernel.size() * sizeof(float));
    WorkPlane plane = ToPlane(g, w, h);
    // Solve overwrites the plane in place; its outcome is copied out only when the caller asks for
    // it.
    const SolveOutcome o = solvers.Solve(plane, s, sink);
    if (outcome != nullptr) *outcome = o;
    return FromPlane(plane);
}

// A direct circular convolution in O((w*h)^2), summed in double. The +h and +w keep the wrapped
// indices non-negative: for y = 0 and j = 1 the row read is h-1.
std::vector<float> Convolve(const std::vector<float>& g, std::int32_t w, std::int32_t h,
                            const std::vector<float>& kernel) {
    std::vector<float> out(g.size());
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            double s = 0.0;
            for (std::int32_t j = 0; j < h; ++j)
                for (std::int32_t i = 0; i < w; ++i)
                    s += double{g[std::size_t((y - j + h) % h) * w + (x - i + w) % w]} *
                         kernel[std::size_t(j) * w + i];
            out[std::size_t(y) * w + x] = float(s);
        }
    return out;
}

// Largest absolute element difference. b must be at least as long as a.
double MaxDiff(const std::vector<float>& a, const std::vector<float>& b) {
    double m = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::fabs(double{a[i]} - b[i]));
    return m;
}

// structured chooses StructuredPlane over RandomPlane; motion chooses a motion kernel over a
// parametric one.
struct Case {
    const char* name;
    std::int32_t w, h;
    bool structured;
    bool motion;
};

// Real-input transforms, fused passes and double sums change only rounding: every solver
// stays within 2e-4 of the literal one over five iterations (values of order 1).
TEST(DeconvolutionSolvers, FastMatchesLiteralForEverySolver) {
    const Case cases[] = {{"random 24x20 parametric", 24, 20, false, false},
                          {"structured 33x17 motion", 33, 17, true, true},
                          {"structured 16x16 parametric", 16, 16, true, false},
                          // tall enough for the row sweeps to run in several bands
                          {"structured 21x75 parametric", 21, 75, true, false}};
    for (const Case& c : cases) {
        const auto g = c.structured ? testing::StructuredPlane(c.w, c.h)
                                    : testing::RandomPlane(c.w, c.h, 7);
        const auto k = c.motion ? testing::MotionKernel(c.w, c.h, 5.0f, 30.0f)
                                : testing::ParametricKernel(c.w, c.h, 1.2f);
        for (const Type type : kAllTypes) {
            // Five iterations at strength 2, so each solver's strength path is compared, not just
            // strength 1.
            const SolverSettings s{type, 5, 2.0f, 30.0f};
            RecordingSink fast_sink, literal_sink;
            const auto fast = FastSolve(g, c.w, c.h, k, s, fast_sink);
            auto slow = g;
            // The literal solver must report success before its result can be compared.
            ASSERT_TRUE(literal::Solve(slow, c.w, c.h, k, s, literal_sink));
            EXPECT_LE(MaxDiff(fast, slow), 2e-4) << c.name << " solver " << int(type);
            // The two solvers must post the same message sequence, not just reach nearby values.
            EXPECT_EQ(fast_sink.messages, literal_sink.messages)
                << c.name << " solver " << int(type);
        }
    }
}

// With a delta at index 0, blurring is the identity; only four solver types are checked here.
TEST(DeconvolutionSolvers, IdentityKernelLeavesTheImage) {
    const std::int32_t w = 12, h = 9;
    std::vector<float> identity(std::size_t(w) * h, 0.0f);
    identity[0] = 1.0f;
    const auto g = testing::RandomPlane(w, h, 3);
    for (const Type type : {Type::GD_VC, Type::GD_JVC, Type::GD_LW, Type::GD_LR}) {
        RecordingSink sink;
        const auto out = FastSolve(g, w, h, identity, {type, 7, 1.0f, 10.0f}, sink);
        // The output must stay within 2e-6 of the input after seven iterations.
        EXPECT_LE(MaxDiff(out, g), 2e-6) << int(type);
    }
}

// One step must equal g + (g - K*g) clamped at 0. For example, g = 0.6 with blurred 0.5 gives 0.7,
// and g = 0.1 with blurred 0.3 gives 0.
TEST(DeconvolutionSolvers, VanCittertFullStrengthOneStep) {
    const std::int32_t w = 10, h = 8;
    const auto g = testing::StructuredPlane(w, h);
    const auto k = testing::ParametricKernel(w, h, 1.0f);
    RecordingSink sink;
    const auto out = FastSolve(g, w, h, k, {Type::GD_VC, 1, 10.0f, 10.0f}, sink);
    const auto blurred = Convolve(g, w, h, k);
    for (std::size_t i = 0; i < g.size(); ++i) {
        EXPECT_NEAR(out[i], std::max(0.0f, 2 * g[i] - blurred[i]), 1e-5) << i;
    }
}

// Strength 2 must equal the straight extrapolation 2*one - g from the input through the strength-1
// result. For example, g = 0.4 and one = 0.5 give 0.6.
TEST(DeconvolutionSolvers, LucyRichardsonStrengthExtrapolates) {
    const std::int32_t w = 14, h = 11;
    const auto g = testing::StructuredPlane(w, h);
    const auto k = testing::ParametricKernel(w, h, 1.0f);
    RecordingSink sink;
    const auto one = FastSolve(g, w, h, k, {Type::GD_LR, 4, 1.0f, 10.0f}, sink);
    const auto two = FastSolve(g, w, h, k, {Type::GD_LR, 4, 2.0f, 10.0f}, sink);
    // Some sample must leave [0, 1] at strength 2, which shows that no clamp is applied to the
    // extrapolated result.
    bool leaves_range = false;
    for (std::size_t i = 0; i < g.size(); ++i) {
        EXPECT_GE(one[i], 0.0f);
        EXPECT_LE(one[i], 1.0f);
        EXPECT_NEAR(two[i], 2 * one[i] - g[i], 1e-6) << i;
        leaves_range |= two[i] > 1.0f || two[i] < 0.0f;
    }
    EXPECT_TRUE(leaves_range);
}

TEST(DeconvolutionSolvers, TinyLucyRichardsonDenominatorGivesNoInfinity) {
    const std::int32_t w = 8, h = 8;
    std::vector<float> g(std::size_t(w) * h, 0.0f);
    g[9] = 1.0f;
    // The sample at index 9 is (1, 1) on this 8-wide plane, and the tiny value sits beside it.
    g[10] = 1e-38f;  // blurred, its neighbours' denominators underflow towards 0
    std::vector<float> identity(g.size(), 0.0f);
    identity[0] = 1.0f;
    identity[1] = 1e-30f;
    RecordingSink sink;
    // One sink gathers messages from both runs; only the finiteness of the results is checked.
    for (const float strength : {1.0f, 3.0f}) {
        const auto out = FastSolve(g, w, h, identity, {Type::GD_LR, 5, strength, 10.0f}, sink);
        for (const float v : out) EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(DeconvolutionSolvers, JansenVanCittertOnABlackPlaneReturnsItsInput) {
    const std::int32_t w = 9, h = 7;
    std::vector<float> g(std::size_t(w) * h, 0.0f);
    g[5] = -0.25f;
    RecordingSink sink;
    const auto out = FastSolve(g, w, h, testing::ParametricKernel(w, h, 1.0f),
                               {Type::GD_JVC, 5, 1.0f, 10.0f}, sink);
    // Vector equality: the output must match the input bit for bit, including the negative sample.
    EXPECT_EQ(out, g);
}

TEST(DeconvolutionSolvers, MaximumEntropyOnZerosKeepsTheLiftedTotal) {
    const std::int32_t w = 10, h = 10;
    const std::vector<float> g(std::size_t(w) * h, 0.0f);
    RecordingSink sink;
    const auto out = FastSolve(g, w, h, testing::ParametricKernel(w, h, 1.5f),
                               {Type::GD_ME, 3, 1.0f, 10.0f}, sink);
    double total = 0.0;
    for (const float v : out) {
        ASSERT_TRUE(std::isfinite(v));
        total += v;
    }
    // The total over 100 samples must be 1e-5 to within 1e-10, that is, 1e-7 per sample on
    // average.
    EXPECT_NEAR(total, 1e-7 * double(g.size()), 1e-10);
}

TEST(DeconvolutionSolvers, MessagesPerSolver) {
    const std::int32_t w = 12, h = 10;
    const auto g = testing::RandomPlane(w, h, 11);
    const auto k = testing::ParametricKernel(w, h, 1.0f);
    for (const Type type : kAllTypes) {
        RecordingSink sink;
        FastSolve(g, w, h, k, {type, 4, 1.0f, 10.0f}, sink);
        // Each iterative solver posts one kIterationDone per iteration, here 4, while GD_WD posts
        // none.
        EXPECT_EQ(sink.Count(kIterationDone), type == Type::GD_WD ? 0 : 4) << int(type);
        // Equal sizes mean no other kind of message is posted.
        EXPECT_EQ(sink.messages.size(), std::size_t(sink.Count(kIterationDone)));
    }
}

TEST(DeconvolutionSolvers, StopRequestEndsWithinOneIteration) {
    const std::int32_t w = 12, h = 10;
    const auto g = testing::RandomPlane(w, h, 5);
    const auto k = testing::ParametricKernel(w, h, 1.0f);
    for (const Type type : kAllTypes) {
        for (const int stop_after : {0, 1}) {
            // The one-pass solver posts nothing, so only a request made before it runs
            // reaches it; the engine checks again after it.
            if (type == Type::GD_WD && stop_after > 0) continue;
            // The sink is built with the number of iterations after which it asks to stop; 0 asks
            // before the first one.
            RecordingSink sink(stop_after);
            // kDone is the starting value, so a Solve that did not report cancellation fails the
            // test.
            SolveOutcome outcome = SolveOutcome::kDone;
            FastSolve(g, w, h, k, {type, 20, 1.0f, 10.0f}, sink, &outcome);
            EXPECT_EQ(outcome, SolveOutcome::kCancelled) << int(type) << " " << stop_after;
            // With 20 iterations requested, the stop must take effect within one iteration of the
            // request.
            EXPECT_LE(sink.Count(kIterationDone), stop_after) << int(type);
        }
    }
}

TEST(DeconvolutionSolvers, WorkPlanesAreReusedAcrossCalls) {
    // One solver object restores several planes in turn, as a run over three channels does;
    // every call must start from its own kernel and input.
    const std::int32_t w = 16, h = 12;
    const auto k = testing::ParametricKernel(w, h, 1.3f);
    DeconvolutionSolvers solvers(w, h);
    for (const Type type : kAllTypes) {
        for (unsigned seed = 1; seed <= 2; ++seed) {
            const auto g = testing::RandomPlane(w, h, seed);
            // The kernel is copied again before each call, as FastSolve does, so both runs start
            // from the same setup.
            std::memcpy(solvers.KernelPlane(), k.data(), k.size() * sizeof(float));
            WorkPlane plane = ToPlane(g, w, h);
            RecordingSink sink;
            solvers.Solve(plane, {type, 3, 1.0f, 10.0f}, sink);
            RecordingSink fresh_sink;
            // The reused object must give exactly the result a fresh object gives for the same
            // input.
            EXPECT_EQ(FromPlane(plane), FastSolve(g, w, h, k, {type, 3, 1.0f, 10.0f}, fresh_sink))
                << int(type);
        }
    }
}

}  // namespace
}  // namespace corvex::morrow
