// TTrackEditPair: a track bar and the numeric edit beside it, coupled through one scaling.
//
// The bar holds an integer position, the edit a value; `ValueOf` turns a position into the
// value the edit shows and `PositionOf` a value into a (fractional) position, which the
// pair rounds halves to even and holds within the bar's range. Moving the bar writes its
// value into the edit; committing the edit moves the bar to the nearest position, and the
// bar's change event then writes that position's value back. With `keep_typed_value` the
// edit keeps what was typed instead (the job then uses a value finer than, or beyond, the
// bar).
//
// SetPosition (what loading settings does) always leaves the edit showing the bar's value,
// also when the position equals the one the bar already had and so raises no change event:
// the edit, whose value the job reads, can never disagree with a position just loaded.
#pragma once

#include <cstdint>
#include <functional>

#include "ui/num_edit.h"
#include "ui/widgets.h"

namespace corvex::ui {

struct PairScaling {
    std::function<double(std::int32_t position)> ValueOf;
    std::function<double(double value)> PositionOf;
};

// value = position / divisor.
PairScaling LinearScaling(double divisor = 1.0);

// Nearest integer to `value`, halves to even, held within [low, high]; NaN gives `low`
// (an empty or zero edit can give infinities and NaN through a logarithmic scaling).
std::int32_t RoundToPosition(double value, std::int32_t low, std::int32_t high);

class TTrackEditPair {
  public:
    // Installs the bar's OnChange and the edit's OnUpdated handlers.
    TTrackEditPair(TrackBar& track, TNumEdit& edit, PairScaling scaling,
                   bool keep_typed_value = false);
    TTrackEditPair(const TTrackEditPair&) = delete;
    TTrackEditPair& operator=(const TTrackEditPair&) = delete;

    // Moves the bar and shows its value in the edit, changed or not.
    void SetPosition(std::int32_t position);
    std::int32_t Position() const { return track_.Position(); }
    // The edit's value, what a job uses. Throws std::invalid_argument for text that is not
    // a number.
    double Value() const { return edit_.FloatValue(); }
    // The value the edit shows for `position`.
    double ValueOf(std::int32_t position) const { return scaling_.ValueOf(position); }

    TrackBar& Track() { return track_; }
    TNumEdit& Edit() { return edit_; }

    // Called after the bar's value was written into the edit (the bar moved, or
    // SetPosition ran).
    std::function<void()> OnBarValueShown;

  private:
    void ShowBarValue();
    void EditCommitted();

    TrackBar& track_;
    TNumEdit& edit_;
    PairScaling scaling_;
    bool keep_typed_value_;
};

}  // namespace corvex::ui
