// A view over the host's filter record: the fields this system reads and writes, at their
// byte offsets in the 64-bit record. The record is packed to 4-byte alignment, so pointers may
// sit on 4-byte boundaries; every access goes through memcpy and is safe at any alignment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvex::host {

// Rectangle of four 16-bit signed coordinates, stored in this order.
struct Rect16 {
    std::int16_t top = 0;
    std::int16_t left = 0;
    std::int16_t bottom = 0;
    std::int16_t right = 0;
    friend bool operator==(const Rect16&, const Rect16&) = default;
};

// The host's callback that fills inData/outData for the requested rectangles; returns a host
// error code, 0 on success.
using AdvanceStateProc = std::int16_t (*)();

// Byte offsets of the fields in the record.
namespace offsets {
constexpr std::size_t kImageSizeV = 28;  // rows
constexpr std::size_t kImageSizeH = 30;  // columns
constexpr std::size_t kPlanes = 32;
constexpr std::size_t kFilterRect = 34;
constexpr std::size_t kMaxSpace = 56;
constexpr std::size_t kBufferSpace = 60;
constexpr std::size_t kInRect = 64;
constexpr std::size_t kInLoPlane = 72;
constexpr std::size_t kInHiPlane = 74;
constexpr std::size_t kOutRect = 76;
constexpr std::size_t kOutLoPlane = 84;
constexpr std::size_t kOutHiPlane = 86;
constexpr std::size_t kInData = 88;
constexpr std::size_t kInRowBytes = 96;
constexpr std::size_t kOutData = 100;
constexpr std::size_t kOutRowBytes = 108;
constexpr std::size_t kIsFloating = 112;
constexpr std::size_t kHaveMask = 113;
constexpr std::size_t kAutoMask = 114;
constexpr std::size_t kMaskRect = 116;
constexpr std::size_t kImageMode = 156;
constexpr std::size_t kFilterCase = 268;
constexpr std::size_t kAdvanceState = 280;
}  // namespace offsets

// Smallest record a host passes; fields beyond the ones above are left alone.
constexpr std::size_t kFilterRecordSize = 608;

// Image modes of the record.
enum ImageMode : std::int32_t {
    kModeBitmap = 0,
    kModeGrayScale = 1,
    kModeIndexedColor = 2,
    kModeRGBColor = 3,
    kModeCMYKColor = 4,
    kModeHSLColor = 5,
    kModeHSBColor = 6,
    kModeMultichannel = 7,
    kModeDuotone = 8,
    kModeLabColor = 9,
    kModeGray16 = 10,
    kModeRGB48 = 11,
};

// Non-owning, unaligned-safe accessors over a record of at least kFilterRecordSize bytes.
// Used by the plug-in entry on the host's record and by hosts (tests, testhost) to build one.
class FilterRecordView {
public:
    explicit FilterRecordView(void* record) : bytes_(static_cast<std::byte*>(record)) {}

    std::int16_t ImageRows() const { return Get<std::int16_t>(offsets::kImageSizeV); }
    std::int16_t ImageColumns() const { return Get<std::int16_t>(offsets::kImageSizeH); }
    void SetImageSize(std::int16_t rows, std::int16_t columns) {
        Set(offsets::kImageSizeV, rows);
        Set(offsets::kImageSizeH, columns);
    }
    std::int16_t Planes() const { return Get<std::int16_t>(offsets::kPlanes); }
    void SetPlanes(std::int16_t v) { Set(offsets::kPlanes, v); }
    Rect16 FilterRect() const { return Get<Rect16>(offsets::kFilterRect); }
    void SetFilterRect(const Rect16& r) { Set(offsets::kFilterRect, r); }

    std::int32_t MaxSpace() const { return Get<std::int32_t>(offsets::kMaxSpace); }
    void SetMaxSpace(std::int32_t v) { Set(offsets::kMaxSpace, v); }
    std::int32_t BufferSpace() const { return Get<std::int32_t>(offsets::kBufferSpace); }
    void SetBufferSpace(std::int32_t v) { Set(offsets::kBufferSpace, v); }

    Rect16 InRect() const { return Get<Rect16>(offsets::kInRect); }
    void SetInRect(const Rect16& r) { Set(offsets::kInRect, r); }
    std::int16_t InLoPlane() const { return Get<std::int16_t>(offsets::kInLoPlane); }
    void SetInLoPlane(std::int16_t v) { Set(offsets::kInLoPlane, v); }
    std::int16_t InHiPlane() const { return Get<std::int16_t>(offsets::kInHiPlane); }
    void SetInHiPlane(std::int16_t v) { Set(offsets::kInHiPlane, v); }

    Rect16 OutRect() const { return Get<Rect16>(offsets::kOutRect); }
    void SetOutRect(const Rect16& r) { Set(offsets::kOutRect, r); }
    std::int16_t OutLoPlane() const { return Get<std::int16_t>(offsets::kOutLoPlane); }
    void SetOutLoPlane(std::int16_t v) { Set(offsets::kOutLoPlane, v); }
    std::int16_t OutHiPlane() const { return Get<std::int16_t>(offsets::kOutHiPlane); }
    void SetOutHiPlane(std::int16_t v) { Set(offsets::kOutHiPlane, v); }

    void* InData() const { return Get<void*>(offsets::kInData); }
    void SetInData(void* p) { Set(offsets::kInData, p); }
    std::int32_t InRowBytes() const { return Get<std::int32_t>(offsets::kInRowBytes); }
    void SetInRowBytes(std::int32_t v) { Set(offsets::kInRowBytes, v); }
    void* OutData() const { return Get<void*>(offsets::kOutData); }
    void SetOutData(void* p) { Set(offsets::kOutData, p); }
    std::int32_t OutRowBytes() const { return Get<std::int32_t>(offsets::kOutRowBytes); }
    void SetOutRowBytes(std::int32_t v) { Set(offsets::kOutRowBytes, v); }

    Rect16 MaskRect() const { return Get<Rect16>(offsets::kMaskRect); }
    void SetMaskRect(const Rect16& r) { Set(offsets::kMaskRect, r); }

    // The 16-bit mode and the two alignment bytes after it, read as one 32-bit value.
    std::int32_t ImageMode() const { return Get<std::int32_t>(offsets::kImageMode); }
    void SetImageMode(std::int32_t v) { Set(offsets::kImageMode, v); }
    std::int16_t FilterCase() const { return Get<std::int16_t>(offsets::kFilterCase); }
    void SetFilterCase(std::int16_t v) { Set(offsets::kFilterCase, v); }
    AdvanceStateProc AdvanceState() const { return Get<AdvanceStateProc>(offsets::kAdvanceState); }
    void SetAdvanceState(AdvanceStateProc p) { Set(offsets::kAdvanceState, p); }

private:
    template <typename T>
    T Get(std::size_t offset) const {
        T value;
        std::memcpy(&value, bytes_ + offset, sizeof(T));
        return value;
    }
    template <typename T>
    void Set(std::size_t offset, const T& value) {
        std::memcpy(bytes_ + offset, &value, sizeof(T));
    }

    std::byte* bytes_;
};

static_assert(sizeof(Rect16) == 8);
static_assert(sizeof(void*) == 8, "the record layout is the 64-bit one");

}  // namespace corvex::host
