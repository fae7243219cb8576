#include "plugins/kavel/whole_image_sharpen.h"

namespace corvex::kavel {
namespace {

// Passes the engine's progress on as the halves of one scale and keeps its other reports.
class HalvedProgress final : public JobSink {
  public:
    explicit HalvedProgress(JobSink& sink) : sink_(sink) {}
    void Post(std::uint32_t message, std::intptr_t wparam, std::intptr_t) override {
        if (message == kMsgWaveletsReady) {
            levels_ready_ = true;
        } else if (message == kMsgProgress) {
            sink_.Post(kMsgProgress, levels_ready_ ? 50 + wparam / 2 : wparam / 2, 0);
        }
    }
    bool Terminated() const override { return sink_.Terminated(); }

  private:
    JobSink& sink_;
    bool levels_ready_ = false;
};

}  // namespace

bool SharpenWholeImage(image::TDataContainerRGB& source, const KavelSettings& settings,
                       JobSink& sink) {
    HalvedProgress halved(sink);
    KavelEngine engine;
    if (!engine.CalculateWavelets(source, halved)) return false;
    if (!engine.DoProcessing(source, settings, false, halved, nullptr)) return false;
    sink.Post(kMsgProgress, 100, 0);
    sink.Post(kMsgProcessingDone, 0, 0);
    return true;
}

}  // namespace corvex::kavel
