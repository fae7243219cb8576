#pragma once

#include <cstdint>

namespace corvex::host {

// What the plug-in hands its dialog: the host's buffers and their shape.
// inData/outData point at the first pixel of the filtered rectangle. Samples are interleaved
// (grey: 1 per pixel, RGB: 3 per pixel); 16-bit samples range over 0..32768.
struct HostImage {
    void* inData = nullptr;
    void* outData = nullptr;
    std::int32_t BPP = 0;          // bits per pixel: 8, 16, 24 or 48
    std::int32_t PS_Width = 0;     // pixels per row
    std::int32_t PS_Height = 0;    // rows
    std::int32_t Stride = 0;       // input row stride in bytes (inRowBytes)
    std::int32_t OutStride = 0;    // output row stride in bytes (outRowBytes)
    bool ColorImage = false;       // true for RGB, false for grey

    // The output's row stride: OutStride, or Stride when the host gave none.
    std::int32_t OutputStride() const { return OutStride != 0 ? OutStride : Stride; }
};

// Modal results returned by RunPluginDialog.
constexpr int kModalResultOk = 1;
constexpr int kModalResultCancel = 2;

}  // namespace corvex::host
