#include "ui/track_edit_pair.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace corvex::ui {

PairScaling LinearScaling(double divisor) {
    if (divisor == 1.0) {
        // No arithmetic at all: the edit shows the position itself.
        return {[](std::int32_t position) { return double(position); },
                [](double value) { return value; }};
    }
    return {[divisor](std::int32_t position) { return position / divisor; },
            [divisor](double value) { return value * divisor; }};
}

std::int32_t RoundToPosition(double value, std::int32_t low, std::int32_t high) {
    if (std::isnan(value)) return low;
    const double rounded = std::nearbyint(std::clamp(value, double(low), double(high)));
    return static_cast<std::int32_t>(rounded);
}

TTrackEditPair::TTrackEditPair(TrackBar& track, TNumEdit& edit, PairScaling scaling,
                               bool keep_typed_value)
    : track_(track), edit_(edit), scaling_(std::move(scaling)),
      keep_typed_value_(keep_typed_value) {
    track_.OnChange = [this](Widget&) { ShowBarValue(); };
    edit_.OnUpdated = [this](Widget&) { EditCommitted(); };
}

void TTrackEditPair::SetPosition(std::int32_t position) {
    track_.SetPosition(position);
    // A position equal to the bar's raised no change event: show the value all the same.
    ShowBarValue();
}

void TTrackEditPair::ShowBarValue() {
    edit_.SetFloatValue(scaling_.ValueOf(track_.Position()));
    if (OnBarValueShown) OnBarValueShown();
}

void TTrackEditPair::EditCommitted() {
    // Reading a text that is not a number throws; the event loop shows the error.
    const double value = edit_.FloatValue();
    track_.SetPosition(
        RoundToPosition(scaling_.PositionOf(value), track_.Min(), track_.Max()));
    if (keep_typed_value_) edit_.SetFloatValue(value);
}

}  // namespace corvex::ui
