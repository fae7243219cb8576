#include "math/fft_plan.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <numbers>
#include <stdexcept>

#include "platform/portable_elementary.h"

namespace corvex::math::detail {
namespace {

using Complex = std::complex<double>;

// exp(-2 pi i num / den), with the angle reduced exactly in integers; the same bits in
// every build.
Complex Root(std::int64_t num, std::int64_t den) {
    double c = 0, s = 0;
    PortableCosSinOfTurns(num, den, &c, &s);
    return {c, -s};
}

// Stage radices of a length: eights, a final four or two (an eight and a lone two become
// four and four), then threes, fives and the remaining primes.
std::vector<int> DirectRadices(int n) {
    std::vector<int> radices;
    while (n % 8 == 0) {
        radices.push_back(8);
        n /= 8;
    }
    if (n % 4 == 0) {
        radices.push_back(4);
        n /= 4;
    } else if (n % 2 == 0) {
        if (!radices.empty()) {
            radices.back() = 4;
            radices.push_back(4);
        } else {
            radices.push_back(2);
        }
        n /= 2;
    }
    for (int p = 3; p * p <= n; p += 2) {
        while (n % p == 0) {
            radices.push_back(p);
            n /= p;
        }
    }
    if (n > 1) radices.push_back(n);
    return radices;
}

int LargestPrimeFactor(int n) {
    int largest = 1;
    for (int p = 2; p * p <= n; ++p) {
        while (n % p == 0) {
            largest = p;
            n /= p;
        }
    }
    return n > 1 ? n : largest;
}

// Rough cost per element of one stage, in units of a radix-4 stage's arithmetic; only
// used to choose between plans.
double StageCost(int p) {
    switch (p) {
        case 2: return 1.0;
        case 3: return 1.6;
        case 4: return 2.0;
        case 5: return 2.8;
        case 8: return 3.3;
        default: return (p + 6) / 4.0;
    }
}

double DirectCost(int n) {
    if (LargestPrimeFactor(n) > kMaxDirectRadix) return std::numeric_limits<double>::infinity();
    double per_element = 0.5;  // the memory pass of each stage
    for (int p : DirectRadices(n)) per_element += StageCost(p) + 0.5;
    return per_element * n;
}

// The cheapest smooth (2, 3, 5) length m >= min_m for the chirp-z convolution.
int ChooseChirpLength(std::int64_t min_m, double* cost) {
    int best = 0;
    *cost = std::numeric_limits<double>::infinity();
    const std::int64_t limit = 2 * min_m;
    for (std::int64_t a = 1; a <= limit; a *= 2) {
        for (std::int64_t b = a; b <= limit; b *= 3) {
            for (std::int64_t c = b; c <= limit; c *= 5) {
                if (c < min_m || c > std::numeric_limits<int>::max() / 4) continue;
                const double candidate = DirectCost(static_cast<int>(c));
                if (candidate < *cost) {
                    *cost = candidate;
                    best = static_cast<int>(c);
                }
            }
        }
    }
    return best;
}

// Forward DFT in double precision of a smooth length (plan-time only: the chirp filter).
void DoubleFft(std::vector<Complex>& x) {
    const std::size_t n = x.size();
    if (n <= 1) return;
    std::size_t p = 2;
    while (n % p != 0) ++p;
    const std::size_t sub = n / p;
    std::vector<std::vector<Complex>> parts(p, std::vector<Complex>(sub));
    for (std::size_t j = 0; j < p; ++j) {
        for (std::size_t i = 0; i < sub; ++i) parts[j][i] = x[i * p + j];
        DoubleFft(parts[j]);
    }
    for (std::size_t k = 0; k < n; ++k) {
        Complex sum = 0;
        for (std::size_t j = 0; j < p; ++j) {
            sum += parts[j][k % sub] * Root(static_cast<std::int64_t>(j * k),
                                            static_cast<std::int64_t>(n));
        }
        x[k] = sum;
    }
}

}  // namespace

FftPlan::FftPlan(int n) {
    view_.n = n;
    if (n <= 1) return;
    double chirp_cost = 0;
    const int m = ChooseChirpLength(2 * static_cast<std::int64_t>(n) - 1, &chirp_cost);
    // The chirp-z path runs two transforms of length m plus three pointwise passes.
    const double direct_cost = DirectCost(n);
    if (m > 0 && 2 * chirp_cost + 3.0 * m < direct_cost) {
        BuildChirpZ(n, m);
    } else if (direct_cost < std::numeric_limits<double>::infinity()) {
        BuildStages(n, DirectRadices(n));
    } else {
        // A prime factor too large for a direct butterfly and no convolution length that
        // fits: only for lengths beyond any plane that can be allocated.
        throw std::length_error("FFT length out of range");
    }
}

void FftPlan::BuildStages(int n, const std::vector<int>& radices) {
    int span = 1;
    for (int p : radices) {
        FftStage stage{};
        stage.radix = p;
        stage.span = span;
        stage.rest = n / (span * p);
        std::vector<float>& tw_re = tables_.emplace_back(std::size_t(span) * (p - 1));
        std::vector<float>& tw_im = tables_.emplace_back(std::size_t(span) * (p - 1));
        for (int j = 0; j < span; ++j) {
            for (int k = 1; k < p; ++k) {
                const Complex w = Root(std::int64_t{j} * k, std::int64_t{span} * p);
                tw_re[std::size_t(j) * (p - 1) + k - 1] = static_cast<float>(w.real());
                tw_im[std::size_t(j) * (p - 1) + k - 1] = static_cast<float>(w.imag());
            }
        }
        stage.tw_re = tw_re.data();
        stage.tw_im = tw_im.data();
        if (p > 5 && p != 8) {
            const int h = (p - 1) / 2;
            std::vector<float>& cs = tables_.emplace_back(std::size_t(h) * h);
            std::vector<float>& sn = tables_.emplace_back(std::size_t(h) * h);
            for (int q = 1; q <= h; ++q) {
                for (int k = 1; k <= h; ++k) {
                    // exp(-2 pi i q k / p) = cos - i sin
                    const Complex w = Root(std::int64_t{q} * k, p);
                    cs[std::size_t(q - 1) * h + k - 1] = static_cast<float>(w.real());
                    sn[std::size_t(q - 1) * h + k - 1] = static_cast<float>(-w.imag());
                }
            }
            stage.cos_pq = cs.data();
            stage.sin_pq = sn.data();
        }
        stages_.push_back(stage);
        span *= p;
    }
    view_.stage_count = static_cast<int>(stages_.size());
    view_.stages = stages_.data();
}

void FftPlan::BuildChirpZ(int n, int m) {
    smooth_ = GetFftPlan(m);
    view_.m = m;
    view_.smooth = &smooth_->view();
    std::vector<float>& chirp_re = tables_.emplace_back(n);
    std::vector<float>& chirp_im = tables_.emplace_back(n);
    std::vector<Complex> filter(m);
    const std::int64_t two_n = 2 * static_cast<std::int64_t>(n);
    for (std::int64_t k = 0; k < n; ++k) {
        // exp(i pi k^2 / n) = exp(-2 pi i (-(k^2 mod 2n)) / 2n)
        const Complex c = Root(-((k * k) % two_n), two_n);
        chirp_re[k] = static_cast<float>(c.real());
        chirp_im[k] = static_cast<float>(c.imag());
        filter[k] = c;
        if (k > 0) filter[m - k] = c;
    }
    DoubleFft(filter);
    std::vector<float>& filter_re = tables_.emplace_back(m);
    std::vector<float>& filter_im = tables_.emplace_back(m);
    for (int k = 0; k < m; ++k) {
        filter_re[k] = static_cast<float>(filter[k].real() / m);
        filter_im[k] = static_cast<float>(filter[k].imag() / m);
    }
    view_.chirp_re = chirp_re.data();
    view_.chirp_im = chirp_im.data();
    view_.filter_re = filter_re.data();
    view_.filter_im = filter_im.data();
}

std::vector<int> FftPlan::Radices() const {
    std::vector<int> radices;
    for (const FftStage& stage : stages_) radices.push_back(stage.radix);
    return radices;
}

std::shared_ptr<const FftPlan> GetFftPlan(int n) {
    static std::mutex mutex;
    static std::map<int, std::shared_ptr<const FftPlan>> cache;
    {
        std::lock_guard lock(mutex);
        auto found = cache.find(n);
        if (found != cache.end()) return found->second;
    }
    // Built outside the lock: a chirp-z plan asks for its smooth plan recursively. Two
    // threads racing on a new length both build it; the first one stored wins.
    auto plan = std::make_shared<const FftPlan>(n);
    std::lock_guard lock(mutex);
    return cache.emplace(n, std::move(plan)).first->second;
}

}  // namespace corvex::math::detail
