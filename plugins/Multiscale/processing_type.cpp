/*
 * Writes the three slider values into one range of the band settings. Global sets all four ranges
 * alike; any other range changes only its own three. Example: PR_SHADOWS with 10, 20 and 30 sets
 * D1S, D2S and D3S to those values and leaves the rest.
 */
#include "plugins/Multiscale/processing_type.h"

namespace corvex::multiscale_contrast {

void StoreBandValues(TProcessingType& type, TProcessingRange range, float small, float medium,
                     float large) {
    auto set = [&](float& d1, float& d2, float& d3) {
        d1 = small;
        d2 = medium;
        d3 = large;
    };
    switch (range) {
        case TProcessingRange::PR_GLOBAL:
            set(type.D1G, type.D2G, type.D3G);
            set(type.D1S, type.D2S, type.D3S);
            set(type.D1M, type.D2M, type.D3M);
            set(type.D1H, type.D2H, type.D3H);
            break;
        case TProcessingRange::PR_SHADOWS:
            set(type.D1S, type.D2S, type.D3S);
            break;
        case TProcessingRange::PR_MIDTONES:
            set(type.D1M, type.D2M, type.D3M);
            break;
        case TProcessingRange::PR_HIGHLIGHTS:
            set(type.D1H, type.D2H, type.D3H);
            break;
    }
}

}  // namespace corvex::multiscale_contrast
