#include "plugins/halden/sd_deconvolution.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "image/data_container.h"
#include "image/yuv_matrix.h"
#include "math/blur_separable.h"
#include "platform/parallel_for.h"
#include "platform/portable_elementary.h"

namespace corvex::halden {
namespace {

// Thrown when the numbers of a run break down (a normalising sum that is not finite); the
// run then fails without writing anything.
struct NumericBreakdown : std::runtime_error {
    NumericBreakdown() : std::runtime_error("the maximum entropy sums broke down") {}
};

// Soft ceiling at 1.15 times the observed luminance: whatever rises above it keeps only a
// ten-thousandth of the excess.
float LimitHalo(float value, float observed) {
    const double ceiling = static_cast<double>(observed) + static_cast<double>(observed) * 0.15;
    const double v = value;
    return static_cast<float>(v > ceiling ? ceiling + (v - ceiling) * 0.0001 : v);
}

// The estimates aggressive Lucy-Richardson writes back as the observed luminance are held
// within 0..1. Unheld, every iteration multiplies them again by the correction they carry,
// so they grow geometrically until they overflow and the picture turns black; the output
// is held within 0..1 anyway, so a strongly sharpened picture loses nothing by it.
float HoldInLuminanceRange(float value) { return std::min(std::max(value, 0.0f), 1.0f); }

// Calls body(row) for every row on the shared pool. Only a pointer is captured, so the
// loop body fits std::function's local buffer and nothing is allocated.
template <class Body>
void ForEachRow(std::int32_t width, std::int32_t height, Body& body) {
    Body* target = &body;
    ParallelForRows(height, kRowTaskPixels, width,
                [target](std::int64_t begin, std::int64_t end) {
                    for (std::int64_t y = begin; y < end; ++y)
                        (*target)(static_cast<std::int32_t>(y));
                });
}

// One run of one method, on a container or on a luminance plane.
class Run {
  public:
    // On a container: the observed luminance is copied out, and the container is written
    // only when the run completes.
    Run(image::TDataContainerYUV& data, const SDDeconvolutionSettings& settings, bool preview,
        JobSink& sink, image::Bitmap24* preview_bitmap)
        : data_(&data),
          settings_(settings),
          preview_(preview),
          sink_(sink),
          preview_bitmap_(preview_bitmap),
          width_(data.Width()),
          height_(data.Height()),
          stride_(static_cast<std::size_t>(data.Width())) {}

    // On a luminance plane the caller gives up: it serves as the observed luminance and
    // receives the result.
    Run(float* luminance, std::int32_t width, std::int32_t height,
        const SDDeconvolutionSettings& settings, JobSink& sink)
        : luminance_(luminance),
          settings_(settings),
          preview_(false),
          sink_(sink),
          preview_bitmap_(nullptr),
          width_(width),
          height_(height),
          stride_(static_cast<std::size_t>(width > 0 ? width : 0)) {}

    bool Execute();

  private:
    bool LucyRichardson();
    bool VanCittert();
    bool JansenVanCittert();
    bool Landweber();
    bool MaximumEntropy();

    // A zero-filled work plane that lives until the run ends.
    float* NewPlane();
    float* Row(float* plane, std::int32_t y) const { return plane + y * stride_; }
    // Largest observed luminance, at least 0.
    float ObservedMaximum();
    // Sum of the per-row partial sums: each row summed in float in order of x, the rows
    // combined in double, so the total is the same for any number of threads.
    float CombineRowSums() const;
    void ApplyHaloLimit(float* plane);
    // Finishes the run with `result` as the new luminance (negative values held at 0 in a
    // full run when `clamp_negative`).
    bool Output(const float* result, bool clamp_negative = false);
    // True when the run must stop now.
    bool Stopping() const { return sink_.Terminated(); }
    void IterationDone() { sink_.Post(kIterationDone, 0, 0); }

    image::TDataContainerYUV* data_ = nullptr;
    float* luminance_ = nullptr;
    const SDDeconvolutionSettings settings_;
    const bool preview_;
    JobSink& sink_;
    image::Bitmap24* preview_bitmap_;
    const std::int32_t width_;
    const std::int32_t height_;
    const std::size_t stride_;

    std::vector<std::unique_ptr<image::TDataContainer>> planes_;
    std::vector<float> row_sums_;
    std::optional<math::SeparableBlur> blur_;
    float* observed_ = nullptr;  // y: the observed luminance, changed by some methods
    bool observed_changed_ = false;
};

float* Run::NewPlane() {
    auto plane = std::make_unique<image::TDataContainer>(width_, height_, false);
    if (!plane->IsValid()) throw std::bad_alloc();
    float* samples = plane->ImageDataPtr();
    planes_.push_back(std::move(plane));
    return samples;
}

float Run::ObservedMaximum() {
    std::fill(row_sums_.begin(), row_sums_.end(), 0.0f);
    auto row_maximum = [this](std::int32_t y) {
        const float* observed = Row(observed_, y);
        float maximum = 0.0f;
        for (std::int32_t x = 0; x < width_; ++x) maximum = std::max(maximum, observed[x]);
        row_sums_[y] = maximum;
    };
    ForEachRow(width_, height_, row_maximum);
    return *std::max_element(row_sums_.begin(), row_sums_.end());
}

float Run::CombineRowSums() const {
    double total = 0.0;
    for (const float s : row_sums_) total += s;
    return static_cast<float>(total);
}

void Run::ApplyHaloLimit(float* plane) {
    auto limit = [this, plane](std::int32_t y) {
        float* values = Row(plane, y);
        const float* observed = Row(observed_, y);
        for (std::int32_t x = 0; x < width_; ++x) values[x] = LimitHalo(values[x], observed[x]);
    };
    ForEachRow(width_, height_, limit);
}

bool Run::Execute() {
    // A container whose planes could not be allocated, or no plane at all.
    if (data_ != nullptr ? !data_->IsValid() : luminance_ == nullptr) throw std::bad_alloc();
    if (width_ <= 0 || height_ <= 0 || (preview_ && preview_bitmap_ == nullptr)) {
        throw std::invalid_argument("simple deconvolution: no image to work on");
    }
    {
        if (Stopping()) return false;
        row_sums_.assign(static_cast<std::size_t>(height_), 0.0f);
        if (data_ != nullptr) {
            observed_ = NewPlane();
            auto extract = [this](std::int32_t y) {
                const image::TYUV96Pixel* pixels = data_->ScanLine(y);
                float* observed = Row(observed_, y);
                for (std::int32_t x = 0; x < width_; ++x) observed[x] = pixels[x].y;
            };
            ForEachRow(width_, height_, extract);
        } else {
            observed_ = luminance_;
        }

        const math::BlurKernel kernel =
            math::BuildKernel(settings_.PSFType, settings_.PSFCurveWidth);
        // A kernel that cannot be normalised would divide by zero: the input stands.
        if (!kernel.Usable()) return Output(observed_);
        blur_.emplace(kernel, width_);

        switch (settings_.DeconvolutionType) {
            case TSDDeconvolutionType::Lucy_Richardson:
                return LucyRichardson();
            case TSDDeconvolutionType::Van_Cittert:
                return VanCittert();
            case TSDDeconvolutionType::Maximum_Entropy:
                return MaximumEntropy();
            case TSDDeconvolutionType::Jansen_Van_Cittert:
                return JansenVanCittert();
            case TSDDeconvolutionType::Landweber:
                return Landweber();
        }
        throw std::invalid_argument("simple deconvolution: unknown method");
    }
}

// Estimate B starts at y. Each iteration: A = y / blur(B) (0 where the blur is exactly 0),
// B = B * blur(A). Aggressive mode writes B * blur(A), held within 0..1, back as the
// observed luminance.
// The strength extrapolates from y towards (s > 1: beyond) the estimate.
bool Run::LucyRichardson() {
    float* estimate = NewPlane();  // B
    float* ratio = NewPlane();     // A
    std::memcpy(estimate, observed_, static_cast<std::size_t>(height_) * stride_ * sizeof(float));
    const float s = settings_.DeconvolutionStrength;
    const float s1 = 1.0f - s;

    auto divide = [this, ratio](std::int32_t y, const float* blurred) {
        const float* observed = Row(observed_, y);
        float* a = Row(ratio, y);
        for (std::int32_t x = 0; x < width_; ++x) {
            // The quotient is formed for every sample so that the loop vectorises; a blur
            // of exactly 0 gives 0.
            const bool zero = blurred[x] == 0.0f;
            const float q = observed[x] / (zero ? 1.0f : blurred[x]);
            a[x] = zero ? 0.0f : q;
        }
    };
    auto correct = [this, estimate](std::int32_t y, const float* blurred) {
        float* b = Row(estimate, y);
        for (std::int32_t x = 0; x < width_; ++x) b[x] = b[x] * blurred[x];
        if (!settings_.Aggressive) return;
        float* observed = Row(observed_, y);
        const bool halos = settings_.SuppressHalos;
        for (std::int32_t x = 0; x < width_; ++x) {
            const float v = b[x] * blurred[x];
            const float limited = LimitHalo(v, observed[x]);
            observed[x] = HoldInLuminanceRange(halos ? limited : v);
        }
    };
    for (std::int32_t n = 0; n < settings_.Iterations; ++n) {
        blur_->Apply(estimate, width_, height_, divide);
        blur_->Apply(ratio, width_, height_, correct);
        if (settings_.Aggressive) observed_changed_ = true;
        if (Stopping()) return false;
        IterationDone();
    }

    auto blend = [this, estimate, ratio, s, s1](std::int32_t y) {
        const float* b = Row(estimate, y);
        const float* observed = Row(observed_, y);
        float* out = Row(ratio, y);
        const bool halos = settings_.SuppressHalos && !settings_.Aggressive;
        for (std::int32_t x = 0; x < width_; ++x) {
            const float v = static_cast<float>(static_cast<double>(observed[x]) * s1 +
                                               static_cast<double>(std::max(b[x], 0.0f)) * s);
            const float limited = LimitHalo(v, observed[x]);
            out[x] = halos ? limited : v;
        }
    };
    ForEachRow(width_, height_, blend);
    return Output(ratio);
}

// E = max(E + beta (y - blur(E)), 0) with beta = s / 10.
bool Run::VanCittert() {
    // The blur reads the current estimate until it ends, so each step writes the next one
    // into a second plane and the two swap roles.
    float* estimate = NewPlane();
    float* next = NewPlane();
    std::memcpy(estimate, observed_, static_cast<std::size_t>(height_) * stride_ * sizeof(float));
    const double beta = static_cast<float>(settings_.DeconvolutionStrength / 10.0);

    auto step = [&](std::int32_t y, const float* blurred) {
        const float* observed = Row(observed_, y);
        const float* e = Row(estimate, y);
        float* out = Row(next, y);
        for (std::int32_t x = 0; x < width_; ++x) {
            const double v =
                static_cast<double>(e[x]) + beta * (static_cast<double>(observed[x]) - blurred[x]);
            out[x] = static_cast<float>(v < 0.0 ? 0.0 : v);
        }
    };
    for (std::int32_t n = 0; n < settings_.Iterations; ++n) {
        blur_->Apply(estimate, width_, height_, step);
        std::swap(estimate, next);
        if (Stopping()) return false;
        IterationDone();
    }
    if (settings_.SuppressHalos) ApplyHaloLimit(estimate);
    return Output(estimate);
}

// E = E + gamma (y - blur(.)) with gamma = 1 - (blur - c)^2 / c^2 and c half the largest
// luminance, so corrections fade towards black and full scale. An initial step from the
// blurred observation, then N steps from the estimate held within 0..M.
bool Run::JansenVanCittert() {
    const float maximum = ObservedMaximum();
    // All black: the relaxation would divide by zero; the input stands.
    if (!(maximum > 0.0f) || !std::isfinite(maximum)) return Output(observed_);
    const float c = maximum * 0.5f;
    const double q = static_cast<float>(1.0 / (static_cast<double>(c) * static_cast<double>(c)));

    // The estimate starts as y; as in Van Cittert, each step writes the next estimate into
    // the other plane.
    float* estimate = observed_;
    float* next = NewPlane();
    float* spare = NewPlane();
    double ceiling = INFINITY;  // the initial step is not held below the maximum
    auto step = [&](std::int32_t y, const float* blurred) {
        const float* observed = Row(observed_, y);
        const float* e = Row(estimate, y);
        float* out = Row(next, y);
        const double top = ceiling;
        for (std::int32_t x = 0; x < width_; ++x) {
            const double b = blurred[x];
            const double d = b - static_cast<double>(c);
            const double gamma = 1.0 - d * d * q;
            double v = static_cast<double>(e[x]) + gamma * (static_cast<double>(observed[x]) - b);
            v = v < 0.0 ? 0.0 : v;
            out[x] = static_cast<float>(v > top ? top : v);
        }
    };
    blur_->Apply(observed_, width_, height_, step);
    estimate = next;
    next = spare;
    if (Stopping()) return false;
    IterationDone();
    ceiling = maximum;
    for (std::int32_t n = 0; n < settings_.Iterations; ++n) {
        blur_->Apply(estimate, width_, height_, step);
        std::swap(estimate, next);
        if (Stopping()) return false;
        IterationDone();
    }
    if (settings_.SuppressHalos) ApplyHaloLimit(estimate);
    return Output(estimate);
}

// X = clamp(X + blur(y - blur(X)), 0, M).
bool Run::Landweber() {
    const float maximum = ObservedMaximum();
    float* estimate = NewPlane();  // X
    float* residual = NewPlane();  // y - blur(X)
    std::memcpy(estimate, observed_, static_cast<std::size_t>(height_) * stride_ * sizeof(float));

    auto difference = [this, residual](std::int32_t y, const float* blurred) {
        const float* observed = Row(observed_, y);
        float* r = Row(residual, y);
        for (std::int32_t x = 0; x < width_; ++x) r[x] = observed[x] - blurred[x];
    };
    auto update = [this, estimate, maximum](std::int32_t y, const float* blurred) {
        float* e = Row(estimate, y);
        for (std::int32_t x = 0; x < width_; ++x) {
            // A sum of two floats rounds the same in float as in double.
            const float v = e[x] + blurred[x];
            e[x] = std::min(std::max(v, 0.0f), maximum);
        }
    };
    for (std::int32_t n = 0; n < settings_.Iterations; ++n) {
        blur_->Apply(estimate, width_, height_, difference);
        blur_->Apply(residual, width_, height_, update);
        if (Stopping()) return false;
        IterationDone();
    }
    if (settings_.SuppressHalos) ApplyHaloLimit(estimate);
    return Output(estimate);
}

// Log-domain multiplicative update: P = softmax(blur(L)), Q = blur(P), m = sum(y) / sum(Q),
// L += ln(y / m) - ln(Q). Black pixels are raised to 0.01 first, so every log is finite.
bool Run::MaximumEntropy() {
    float* p_plane = NewPlane();
    float* l_plane = NewPlane();
    float* q_plane = NewPlane();
    auto floor_black = [this](std::int32_t y) {
        float* observed = Row(observed_, y);
        float sum = 0.0f;
        for (std::int32_t x = 0; x < width_; ++x) {
            if (observed[x] <= 0.0f) observed[x] = 0.01f;
            sum = sum + observed[x];
        }
        row_sums_[y] = sum;
    };
    ForEachRow(width_, height_, floor_black);
    observed_changed_ = true;
    const float observed_sum = CombineRowSums();  // y does not change during the iterations
    float m = 1.0f;

    auto exponentiate = [this, p_plane](std::int32_t y, const float* blurred) {
        float* p = Row(p_plane, y);
        float sum = 0.0f;
        for (std::int32_t x = 0; x < width_; ++x) {
            p[x] = static_cast<float>(PortableExp(static_cast<double>(blurred[x])));
            sum = sum + p[x];
        }
        row_sums_[y] = sum;
    };
    float total = 0.0f;
    auto normalise = [this, p_plane, &total](std::int32_t y) {
        float* p = Row(p_plane, y);
        for (std::int32_t x = 0; x < width_; ++x) p[x] = p[x] / total;
    };
    auto reblur = [this, q_plane](std::int32_t y, const float* blurred) {
        std::memcpy(Row(q_plane, y), blurred, stride_ * sizeof(float));
        float sum = 0.0f;
        for (std::int32_t x = 0; x < width_; ++x) sum = sum + blurred[x];
        row_sums_[y] = sum;
    };
    auto update = [this, l_plane, q_plane, &m](std::int32_t y) {
        const float* q = Row(q_plane, y);
        const float* observed = Row(observed_, y);
        float* l = Row(l_plane, y);
        for (std::int32_t x = 0; x < width_; ++x) {
            const double lq = q[x] > 0.0f ? PortableLog(static_cast<double>(q[x])) : 0.0;
            const double ly =
                observed[x] >= 0.0f
                    ? PortableLog(static_cast<double>(observed[x]) / static_cast<double>(m))
                    : 0.0;
            l[x] = static_cast<float>(static_cast<double>(l[x]) + ly - lq);
        }
    };
    for (std::int32_t n = 0; n < settings_.Iterations; ++n) {
        blur_->Apply(l_plane, width_, height_, exponentiate);
        total = CombineRowSums();
        if (!std::isfinite(total) || !(total > 0.0f)) throw NumericBreakdown{};
        ForEachRow(width_, height_, normalise);
        blur_->Apply(p_plane, width_, height_, reblur);
        m = static_cast<float>(static_cast<double>(observed_sum) /
                               static_cast<double>(CombineRowSums()));
        if (!std::isfinite(m) || !(m > 0.0f)) throw NumericBreakdown{};
        ForEachRow(width_, height_, update);
        if (Stopping()) return false;
        IterationDone();
    }

    auto scale = [this, p_plane, m](std::int32_t y) {
        float* p = Row(p_plane, y);
        const float* observed = Row(observed_, y);
        for (std::int32_t x = 0; x < width_; ++x) {
            float v = p[x] * m;
            if (settings_.SuppressHalos) v = LimitHalo(v, observed[x]);
            p[x] = v;
        }
    };
    ForEachRow(width_, height_, scale);
    return Output(p_plane, /*clamp_negative=*/true);
}

bool Run::Output(const float* result, bool clamp_negative) {
    if (Stopping()) return false;
    if (preview_) {
        *preview_bitmap_ = MakePreviewBitmap(*data_, result, settings_.LinearColorSpace);
        if (observed_changed_) {
            auto write_observed = [this](std::int32_t y) {
                image::TYUV96Pixel* pixels = data_->ScanLine(y);
                const float* observed = Row(observed_, y);
                for (std::int32_t x = 0; x < width_; ++x) pixels[x].y = observed[x];
            };
            ForEachRow(width_, height_, write_observed);
        }
        sink_.Post(kPreviewDone, 0, 0);
        return true;
    }
    if (data_ == nullptr) {
        auto store = [this, result, clamp_negative](std::int32_t y) {
            const float* values = result + y * stride_;
            float* out = Row(luminance_, y);
            for (std::int32_t x = 0; x < width_; ++x) {
                out[x] = clamp_negative ? std::max(values[x], 0.0f) : values[x];
            }
        };
        // The caller delivers this plane further and posts the completion itself.
        ForEachRow(width_, height_, store);
        return true;
    }
    auto write = [this, result, clamp_negative](std::int32_t y) {
        image::TYUV96Pixel* pixels = data_->ScanLine(y);
        const float* values = result + y * stride_;
        for (std::int32_t x = 0; x < width_; ++x) {
            pixels[x].y = clamp_negative ? std::max(values[x], 0.0f) : values[x];
        }
    };
    ForEachRow(width_, height_, write);
    sink_.Post(kFullRunDone, 0, 0);
    return true;
}

}  // namespace

bool RunSDDeconvolution(image::TDataContainerYUV& data, const SDDeconvolutionSettings& settings,
                        bool preview, JobSink& sink, image::Bitmap24* preview_bitmap) {
    Run run(data, settings, preview, sink, preview_bitmap);
    return run.Execute();
}

bool RunSDDeconvolution(float* luminance, std::int32_t width, std::int32_t height,
                        const SDDeconvolutionSettings& settings, JobSink& sink) {
    Run run(luminance, width, height, settings, sink);
    return run.Execute();
}

image::Bitmap24 MakePreviewBitmap(const image::TDataContainerYUV& data, const float* luminance,
                                  bool linear_color_space) {
    const std::int32_t width = data.Width();
    const std::int32_t height = data.Height();
    image::Bitmap24 bitmap(width, height);
    // Each channel is kept as a float after every step, like every per-pixel value of the
    // engine; the byte rounds the exact product channel x 255, halves to even.
    auto to_byte = [linear_color_space](double matrix_row) {
        float channel = static_cast<float>(matrix_row);
        channel = channel > 0.0f ? channel : 0.0f;  // also takes NaN to black
        if (linear_color_space) channel = image::FromLinear(channel);
        channel = std::min(channel, 1.0f);
        return static_cast<std::uint8_t>(std::nearbyint(static_cast<double>(channel) * 255.0));
    };
    auto draw = [&](std::int32_t y) {
        const image::TYUV96Pixel* pixels = data.ScanLine(y);
        const float* values = luminance + static_cast<std::size_t>(y) * width;
        std::uint8_t* out = bitmap.ScanLine(y);
        for (std::int32_t x = 0; x < width; ++x) {
            const float l = values[x];
            out[3 * x + 0] = to_byte(image::YuvBlue(l, pixels[x].u));
            out[3 * x + 1] = to_byte(image::YuvGreen(l, pixels[x].u, pixels[x].v));
            out[3 * x + 2] = to_byte(image::YuvRed(l, pixels[x].v));
        }
    };
    ForEachRow(width, height, draw);
    return bitmap;
}

}  // namespace corvex::halden
