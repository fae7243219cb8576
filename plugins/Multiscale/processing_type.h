// The band settings of the multiscale contrast filter: three detail bands (1 small,
// 2 medium, 3 large), each with a value for global, shadows, midtones and highlights.
#pragma once

#include <cstdint>

namespace corvex::multiscale_contrast {

// Which range the dialog's three sliders edit.
enum class TProcessingRange : std::uint8_t { PR_GLOBAL, PR_SHADOWS, PR_MIDTONES, PR_HIGHLIGHTS };

// Slider values 0 to 100. The engine reads only the shadows, midtones and highlights
// values; the global ones are what the dialog shows and stores.
struct TProcessingType {
    float D1G = 0.0f, D2G = 0.0f, D3G = 0.0f;
    float D1S = 0.0f, D2S = 0.0f, D3S = 0.0f;
    float D1M = 0.0f, D2M = 0.0f, D3M = 0.0f;
    float D1H = 0.0f, D2H = 0.0f, D3H = 0.0f;
    TProcessingRange Adjust = TProcessingRange::PR_GLOBAL;
};

// Stores the small, medium and large detail values of one range. The global range sets
// shadows, midtones and highlights alike as well, so a global change applies everywhere;
// any other range changes only its own three values.
void StoreBandValues(TProcessingType& type, TProcessingRange range, float small, float medium,
                     float large);

// The engine's settings for one recombination.
struct TMultiscaleContrastSettings {
    TProcessingType Type;
    float Strength = 50.0f;  // 0 to 100; 50 leaves the detail factor at 1
    bool ProtectEdges = true;
};

}  // namespace corvex::multiscale_contrast
