#include "ui/icons.h"

#include <algorithm>
#include <cmath>

#include "ui/bitmap_draw.h"

namespace corvex::ui {
namespace {

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t) {
    const auto channel = [&](int shift) {
        const double ca = (a >> shift) & 0xFF;
        const double cb = (b >> shift) & 0xFF;
        return static_cast<std::uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

void Put(image::Bitmap24& bitmap, std::int32_t x, std::int32_t y, std::uint32_t colour) {
    bitmap.SetPixel(x, y, static_cast<std::uint8_t>(colour >> 16),
                    static_cast<std::uint8_t>(colour >> 8), static_cast<std::uint8_t>(colour));
}

}  // namespace

std::int32_t IconSizeForDpi(std::int32_t dpi) {
    const float scale = static_cast<float>(dpi) * 100.0f / 9600.0f;
    if (scale <= 1.0f) return 16;
    if (scale < 1.75f) return 24;
    return 32;
}

// A framed picture split down the middle: the left half dull grey (the original), the
// right half bright and warm (the result), divided by a white line.
image::Bitmap24 BeforeAfterIcon(std::int32_t size, std::uint32_t background) {
    image::Bitmap24 icon(size, size);
    FillRect(icon, {0, 0, size, size}, background);
    const std::int32_t inset = std::max(1, size / 8);
    const Rect frame{inset, inset + size / 16, size - inset, size - inset - size / 16};
    const std::int32_t middle = size / 2;
    for (std::int32_t y = frame.Top + 1; y < frame.Bottom - 1; ++y) {
        const double t = static_cast<double>(y - frame.Top) / std::max(1, frame.Bottom - frame.Top);
        for (std::int32_t x = frame.Left + 1; x < frame.Right - 1; ++x) {
            Put(icon, x, y, x < middle ? Mix(0x9A9A9A, 0x6A6A6A, t) : Mix(0xFFC040, 0xE06020, t));
        }
    }
    FrameRect(icon, frame, 0xE8E8E8);
    FillRect(icon, {middle - size / 32, frame.Top, middle + 1 + size / 32, frame.Bottom}, kWhite);
    return icon;
}

// A small picture of a landscape with a red section frame in its upper left part.
image::Bitmap24 NavigatorIcon(std::int32_t size, std::uint32_t background) {
    image::Bitmap24 icon(size, size);
    FillRect(icon, {0, 0, size, size}, background);
    const std::int32_t inset = std::max(1, size / 8);
    const Rect picture{inset, inset + size / 16, size - inset, size - inset - size / 16};
    const std::int32_t height = picture.Bottom - picture.Top;
    for (std::int32_t y = picture.Top + 1; y < picture.Bottom - 1; ++y) {
        for (std::int32_t x = picture.Left + 1; x < picture.Right - 1; ++x) {
            // Sky above a hill line.
            const double hill = picture.Top + height * (0.62 - 0.18 * std::sin((x - inset) * 0.35));
            Put(icon, x, y, y < hill ? 0x78A8E0 : 0x4C9A4C);
        }
    }
    FrameRect(icon, picture, 0xE8E8E8);
    const std::int32_t thickness = size >= 32 ? 2 : 1;
    const Rect section{picture.Left + 2, picture.Top + 2, picture.Left + 2 + (size * 9) / 16,
                       picture.Top + 2 + (height * 9) / 16};
    for (std::int32_t i = 0; i < thickness; ++i) {
        FrameRect(icon, {section.Left + i, section.Top + i, section.Right - i, section.Bottom - i},
                  kRed);
    }
    return icon;
}

// A ring open to the right, shaded from deep blue to teal, with a small bright square
// (a pixel of an image) inside, on a white card: anti-aliased by 4 x 4 supersampling.
image::Bitmap24 AboutLogo(std::int32_t size) {
    image::Bitmap24 logo(size, size);
    FillRect(logo, {0, 0, size, size}, kWhite);
    const double centre = size / 2.0;
    const double outer = size * 0.46;
    const double inner = size * 0.30;
    constexpr double kPi = 3.14159265358979323846;
    for (std::int32_t y = 0; y < size; ++y) {
        for (std::int32_t x = 0; x < size; ++x) {
            int covered = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    const double dx = x + (sx + 0.5) / 4 - centre;
                    const double dy = y + (sy + 0.5) / 4 - centre;
                    const double r = std::hypot(dx, dy);
                    const double angle = std::atan2(dy, dx);
                    if (r >= inner && r <= outer && std::fabs(angle) > kPi / 5) ++covered;
                }
            }
            if (covered == 0) continue;
            const double t = static_cast<double>(y) / size;
            const std::uint32_t ink = Mix(0x1F3C88, 0x1FA2A0, t);
            Put(logo, x, y, Mix(kWhite, ink, covered / 16.0));
        }
    }
    const std::int32_t square = std::max(2, size / 8);
    const std::int32_t left = static_cast<std::int32_t>(centre) - square / 2;
    FillRect(logo, {left, left, left + square, left + square}, 0xF08A24);
    FrameRect(logo, {0, 0, size, size}, 0xD0D0D0);  // a white card on any face colour
    return logo;
}

}  // namespace corvex::ui
