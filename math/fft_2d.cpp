#include "math/fft_2d.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "math/fft_kernels.h"
#include "math/fft_plan.h"
#include "platform/parallel_for.h"

namespace corvex::math {
namespace {

using detail::FftKernelTable;
using detail::FftPlanView;
using detail::Idx;
using detail::kFftLanes;

constexpr std::align_val_t kAlign{64};

struct AlignedFree {
    void operator()(float* p) const { ::operator delete(p, kAlign); }
};
using AlignedFloats = std::unique_ptr<float, AlignedFree>;

struct WorkArea {
    AlignedFloats floats;
    Idx size = 0;
};

// Work areas are kept between transforms: fresh memory costs more to touch than most
// transforms cost to run. Areas are lent out whole and come back when a job ends.
class WorkAreaPool {
  public:
    static WorkAreaPool& Shared() {
        static WorkAreaPool pool;
        return pool;
    }

    // An area of at least `size` floats (allocates when none is free; may throw).
    WorkArea Take(Idx size) {
        {
            std::lock_guard lock(mutex_);
            for (auto it = free_.begin(); it != free_.end(); ++it) {
                if (it->size >= size) {
                    WorkArea area = std::move(*it);
                    free_.erase(it);
                    return area;
                }
            }
        }
        WorkArea area;
        area.floats.reset(static_cast<float*>(
            ::operator new(static_cast<std::size_t>(size) * sizeof(float), kAlign)));
        area.size = size;
        return area;
    }

    void Give(WorkArea area) {
        std::lock_guard lock(mutex_);
        // Keep a few areas, the largest ones.
        free_.push_back(std::move(area));
        std::sort(free_.begin(), free_.end(),
                  [](const WorkArea& a, const WorkArea& b) { return a.size < b.size; });
        if (free_.size() > kKept) free_.erase(free_.begin());
    }

  private:
    static constexpr std::size_t kKept = 8;
    std::mutex mutex_;
    std::vector<WorkArea> free_;
};

// One work area per thread that can run a block at the same time, all taken up front so
// that running out of memory is found before the planes are touched.
class Workspaces {
  public:
    Workspaces(Idx floats, int count) : floats_(floats) {
        free_.reserve(count);
        for (int i = 0; i < count; ++i) free_.push_back(WorkAreaPool::Shared().Take(floats));
    }
    ~Workspaces() {
        for (WorkArea& area : free_) WorkAreaPool::Shared().Give(std::move(area));
    }
    Workspaces(const Workspaces&) = delete;
    Workspaces& operator=(const Workspaces&) = delete;

    // Lends a work area for the life of the returned handle.
    class Lease {
      public:
        explicit Lease(Workspaces& owner) : owner_(owner) {
            std::lock_guard lock(owner_.mutex_);
            if (owner_.free_.empty()) {
                area_ = WorkAreaPool::Shared().Take(owner_.floats_);
            } else {
                area_ = std::move(owner_.free_.back());
                owner_.free_.pop_back();
            }
        }
        ~Lease() {
            std::lock_guard lock(owner_.mutex_);
            owner_.free_.push_back(std::move(area_));
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        float* get() const { return area_.floats.get(); }

      private:
        Workspaces& owner_;
        WorkArea area_;
    };

  private:
    const Idx floats_;
    std::mutex mutex_;
    std::vector<WorkArea> free_;
};

}  // namespace

// The plans and work areas of one two-dimensional transform.
struct detail::Fft2DJob {
    Fft2DJob(std::int32_t width, std::int32_t height)
        : w(width),
          h(height),
          kernels(detail::ActiveFftKernels()),
          row_plan(detail::GetFftPlan(width)),
          column_plan(detail::GetFftPlan(height)),
          threads(std::max(1, ParallelThreadCount())),
          workspaces(std::max(detail::FftRowBlockFloats(row_plan->view()),
                              detail::FftColumnBlockFloats(column_plan->view())),
                     threads) {}

    const Idx w;
    const Idx h;
    const FftKernelTable& kernels;
    const std::shared_ptr<const detail::FftPlan> row_plan;
    const std::shared_ptr<const detail::FftPlan> column_plan;
    const int threads;
    Workspaces workspaces;
};

namespace {

using Job = detail::Fft2DJob;

template <typename Body>
void ForEachBlock(Idx blocks, const Body& body) {
    ParallelFor(blocks, 1, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t b = begin; b < end; ++b) body(static_cast<Idx>(b));
    });
}

// Lines per block: a full batch of lanes, unless that would leave threads idle (short or
// narrow planes), in which case fewer lanes per block and more blocks.
Idx LinesPerBlock(const Job& job, Idx lines, Idx lanes) {
    const Idx full_blocks = (lines + lanes - 1) / lanes;
    if (full_blocks >= job.threads) return lanes;
    return std::max<Idx>(1, (lines + job.threads - 1) / job.threads);
}

void ColumnPass(Job& job, float* re, float* im, Idx columns, detail::FftColumnsMode mode) {
    const FftPlanView& plan = job.column_plan->view();
    const Idx per_block = LinesPerBlock(job, columns, detail::kFftColumnLanes);
    ForEachBlock((columns + per_block - 1) / per_block, [&](Idx block) {
        Workspaces::Lease area(job.workspaces);
        const Idx x0 = block * per_block;
        const int count = static_cast<int>(std::min(per_block, columns - x0));
        job.kernels.columns(plan, re, im, job.w, x0, count, mode, area.get());
    });
}

// Rows go in pairs, one pair per lane, in wide batches; when the plane has so few rows
// that narrow batches give no thread more than one, narrow ones (the wide lanes would
// mostly sit idle). A block of `per_block` pairs passes a row limit so that the kernel
// leaves the rows of the next block alone.
template <typename RowBlock>
void RowPass(const Job& job, const RowBlock& row_block) {
    const Idx pairs = (job.h + 1) / 2;
    const bool narrow = pairs <= Idx{detail::kFftNarrowLanes} * job.threads;
    const Idx per_block = LinesPerBlock(job, pairs, narrow ? detail::kFftNarrowLanes : kFftLanes);
    ForEachBlock((pairs + per_block - 1) / per_block, [&](Idx block) {
        const Idx first_pair = block * per_block;
        row_block(first_pair, std::min(job.h, 2 * (first_pair + per_block)), narrow);
    });
}

void ForwardRowPass(Job& job, float* re, float* im) {
    const FftPlanView& plan = job.row_plan->view();
    const auto rows = job.kernels;
    RowPass(job, [&](Idx first_pair, Idx row_limit, bool narrow) {
        Workspaces::Lease area(job.workspaces);
        (narrow ? rows.forward_real_rows_narrow : rows.forward_real_rows)(
            plan, re, im, row_limit, first_pair, area.get());
    });
}

void InverseRowPass(Job& job, float* re, float* im, bool half_input, double extra_scale = 1.0) {
    const FftPlanView& plan = job.row_plan->view();
    const float scale = static_cast<float>(extra_scale / (static_cast<double>(job.w) * job.h));
    const auto rows = job.kernels;
    RowPass(job, [&](Idx first_pair, Idx row_limit, bool narrow) {
        Workspaces::Lease area(job.workspaces);
        (narrow ? rows.inverse_real_rows_narrow : rows.inverse_real_rows)(
            plan, re, im, row_limit, first_pair, half_input, scale, area.get());
    });
}

// Columns above w / 2 from the symmetry of a real plane's spectrum:
// F[u, v] = conj F[w - u, (h - v) mod h].
void FillConjugateHalf(Idx w, Idx h, float* re, float* im) {
    const Idx first = w / 2 + 1;
    if (first >= w) return;
    ParallelFor(h, 16, [&](std::int64_t begin, std::int64_t end) {
        for (Idx v = begin; v < end; ++v) {
            const Idx mirror = v == 0 ? 0 : h - v;
            const float* src_re = re + mirror * w;
            const float* src_im = im + mirror * w;
            float* dst_re = re + v * w;
            float* dst_im = im + v * w;
            for (Idx u = first; u < w; ++u) {
                dst_re[u] = src_re[w - u];
                dst_im[u] = -src_im[w - u];
            }
        }
    });
}

bool Empty(std::int32_t width, std::int32_t height) { return width <= 0 || height <= 0; }

}  // namespace

Fft2DPlan::Fft2DPlan(std::int32_t width, std::int32_t height)
    : width_(width), height_(height) {
    if (!Empty(width, height)) job_ = std::make_unique<Job>(width, height);
}

Fft2DPlan::~Fft2DPlan() = default;

void Fft2DPlan::Forward(float* re, float* im) {
    if (!job_) return;
    ForwardRowPass(*job_, re, im);
    ColumnPass(*job_, re, im, job_->w / 2 + 1, detail::kColumnsForwardMirror);
}

void Fft2DPlan::Inverse(float* re, float* im) {
    if (!job_) return;
    // The real part of the inverse is the inverse of the spectrum's Hermitian part, which
    // is known from its columns up to w / 2: the column pass builds (twice) that part.
    ColumnPass(*job_, re, im, job_->w / 2 + 1, detail::kColumnsInverseHermitian);
    InverseRowPass(*job_, re, im, true, 0.5);
}

void Fft2DPlan::ForwardReal(float* re, float* im) {
    if (!job_) return;
    ForwardRowPass(*job_, re, im);
    ColumnPass(*job_, re, im, job_->w / 2 + 1, detail::kColumnsForward);
}

void Fft2DPlan::InverseReal(float* re, float* im) {
    if (!job_) return;
    ColumnPass(*job_, re, im, job_->w / 2 + 1, detail::kColumnsInverse);
    InverseRowPass(*job_, re, im, true);
}

void ForwardFFT2D(float* re, float* im, std::int32_t width, std::int32_t height) {
    Fft2DPlan(width, height).Forward(re, im);
}

void InverseFFT2D(float* re, float* im, std::int32_t width, std::int32_t height) {
    Fft2DPlan(width, height).Inverse(re, im);
}

void ForwardRealFFT2D(float* re, float* im, std::int32_t width, std::int32_t height) {
    Fft2DPlan(width, height).ForwardReal(re, im);
}

void InverseRealFFT2D(float* re, float* im, std::int32_t width, std::int32_t height) {
    Fft2DPlan(width, height).InverseReal(re, im);
}

void FillConjugateHalf2D(float* re, float* im, std::int32_t width, std::int32_t height) {
    if (Empty(width, height)) return;
    FillConjugateHalf(width, height, re, im);
}

}  // namespace corvex::math
