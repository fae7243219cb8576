/*
 * Parses and formats numbers with the user's decimal separator and implements TNumEdit's keyboard
 * and wheel handling on top of them. Reading a value parses the text (ParseFloat or ParseInteger)
 * and clamps it to the bounds; writing formats two decimals or a rounded integer. FilterChar
 * decides each typed character, Enter runs Commit and WheelNotches steps once per notch, and these
 * three paths raise OnUpdated. The separator sits in one process-wide atomic that each conversion
 * reads.
 */
#include "ui/num_edit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <vector>

namespace corvex::ui {
namespace {

std::atomic<char>& SeparatorStore() {
    // Initialised from the platform setting on first use; atomic so that a replacement and
    // concurrent reads do not race.
    static std::atomic<char> separator{platform::UserDecimalSeparator()};
    return separator;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Converts text the way the user's number settings write it: optional blanks, sign,
// digits with at most one locale separator, optional exponent. Throws on anything else.
double ParseFloat(const std::string& text, char separator) {
    const auto fail = [&] {
        throw std::invalid_argument("'" + text + "' is not a valid floating point value");
    };
    // Only spaces are trimmed; all-blank text leaves begin at npos and fails.
    std::size_t begin = text.find_first_not_of(' ');
    std::size_t end = text.find_last_not_of(' ');
    if (begin == std::string::npos) fail();
    std::string plain;  // the number with '.' as separator, for strtod in the C locale
    std::size_t i = begin;
    if (text[i] == '+' || text[i] == '-') plain += text[i++];
    bool digits = false;
    while (i <= end && IsDigit(text[i])) {
        plain += text[i++];
        digits = true;
    }
    // Only the current separator is accepted: with ',' the text "1.5" stops at '.' and fails the
    // end check below.
    if (i <= end && text[i] == separator) {
        plain += '.';
        ++i;
        while (i <= end && IsDigit(text[i])) {
            plain += text[i++];
            digits = true;
        }
    }
    // At least one digit is needed on either side of the separator: "." and "-" fail, while ".5"
    // and "5." pass.
    if (!digits) fail();
    if (i <= end && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i <= end && (text[i] == '+' || text[i] == '-')) plain += text[i++];
        bool exponent_digits = false;
        while (i <= end && IsDigit(text[i])) {
            plain += text[i++];
            exponent_digits = true;
        }
        if (!exponent_digits) fail();
    }
    // The whole trimmed text must have been consumed.
    if (i != end + 1) fail();
    const double value = std::strtod(plain.c_str(), nullptr);
    // Rejects overflowing input such as "1e999", which strtod returns as infinity.
    if (!std::isfinite(value)) fail();
    return value;
}

std::int32_t ParseInteger(const std::string& text) {
    const auto fail = [&] {
        throw std::invalid_argument("'" + text + "' is not a valid integer value");
    };
    std::size_t begin = text.find_first_not_of(' ');
    std::size_t end = text.find_last_not_of(' ');
    // Unlike ParseFloat, blank text reads as 0.
    if (begin == std::string::npos) return 0;
    std::size_t i = begin;
    const bool negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-') ++i;
    if (i > end) fail();
    std::int64_t value = 0;
    for (; i <= end; ++i) {
        if (!IsDigit(text[i])) fail();
        value = value * 10 + (text[i] - '0');
        // One past the int32 maximum is allowed so that -2147483648 parses; checking after each
        // digit stops long digit strings before int64 could overflow.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) fail();
    }
    value = negative ? -value : value;
    // Positive 2147483648 passed the loop check and is refused here.
    if (value > std::numeric_limits<std::int32_t>::max()) fail();
    return static_cast<std::int32_t>(value);
}

// Rounds to an integer, halves to even, kept within the 32-bit range.
std::int32_t RoundToInt(double value) {
    const double rounded = std::nearbyint(value);
    return static_cast<std::int32_t>(std::clamp(rounded, -2147483648.0, 2147483647.0));
}

}  // namespace

char DecimalSeparator() { return SeparatorStore().load(); }
void SetDecimalSeparator(char separator) { SeparatorStore().store(separator); }

std::string FormatFloat2(double value, char separator) {
    if (!std::isfinite(value)) return "0";
    // The exact decimal expansion to 20 places, then half away from zero at the second
    // place: 0.125 shows as "0.13", 1.005 (really 1.00499999...) as "1".
    const double magnitude = std::fabs(value);
    const int length = std::snprintf(nullptr, 0, "%.20f", magnitude);
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::snprintf(buffer.data(), buffer.size(), "%.20f", magnitude);
    std::string digits(buffer.data());
    const std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string fraction = digits.substr(point + 1, 2);
    // The third decimal decides the rounding. For 9.996, number is "999"; the carry turns it into
    // "000" with k at -1, a 1 is prepended, and "1000" yields whole "10" and an empty fraction, so
    // the result is "10".
    const bool round_up = digits[point + 3] >= '5';
    std::string number = whole + fraction;  // fixed point, two decimals
    if (round_up) {
        int k = static_cast<int>(number.size()) - 1;
        while (k >= 0 && number[k] == '9') number[k--] = '0';
        if (k >= 0) {
            ++number[k];
        } else {
            number = std::string(1, '1') + number;
        }
    }
    whole = number.substr(0, number.size() - 2);
    fraction = number.substr(number.size() - 2);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    // Keeps -0.001 from showing as "-0".
    const bool zero = whole.find_first_not_of('0') == std::string::npos && fraction.empty();
    std::string result = (value < 0 && !zero) ? "-" : "";
    result += whole;
    if (!fraction.empty()) {
        result.push_back(separator);
        result.append(fraction);
    }
    return result;
}

TNumEdit::TNumEdit(Widget* parent, std::string name) : Edit(parent, std::move(name)) {
    MutableState().caption = std::string(1, '0');
    Changed(platform::StateField::kCaption);
}

// Min is applied last, so it wins when the bounds cross; with the default bounds 0 and 0 every
// value becomes 0.
double TNumEdit::Clamp(double value) const {
    value = std::min(value, max_value_);
    return std::max(value, min_value_);
}

double TNumEdit::FloatValue() const {
    // Empty text returns 0 without clamping, even when the bounds are 5 and 10.
    if (Text().empty()) return 0;
    return Clamp(ParseFloat(Text(), DecimalSeparator()));
}

void TNumEdit::SetFloatValue(double value) {
    if (allow_dec_) {
        SetText(FormatFloat2(value, DecimalSeparator()));
    } else {
        // Halves go to even: 2.5 is written as "2".
        SetText(std::to_string(RoundToInt(value)));
    }
}

std::int32_t TNumEdit::IntegerValue() const {
    // ParseInteger refuses a separator, so "1,5" throws here even in decimal mode.
    const std::int32_t value = ParseInteger(Text());
    std::int32_t result = value;
    // Out-of-range values become the rounded bound; the min check comes last, so it wins when the
    // bounds cross.
    if (max_value_ < value) result = RoundToInt(max_value_);
    if (min_value_ > value) result = RoundToInt(min_value_);
    return result;
}

void TNumEdit::SetIntegerValue(std::int32_t value) {
    if (!allow_dec_) SetText(std::to_string(value));
}

void TNumEdit::Commit() {
    // Invalid text throws here, before OnUpdated is raised.
    SetFloatValue(Clamp(ParseFloat(Text(), DecimalSeparator())));
    if (OnUpdated) OnUpdated(*this);
}

void TNumEdit::ToggleSign() {
    const std::int32_t caret = SelStart();
    const double value = 0 - FloatValue();
    SetFloatValue(value);
    // Turning positive removes the leading '-', so the caret moves one place left; turning
    // negative adds one, so it moves right.
    SetSelStart(value > 0 ? caret - 1 : caret + 1);
}

bool TNumEdit::FilterChar(char32_t& ch) {
    if (ch == 8 || (ch >= '0' && ch <= '9')) return true;
    if (ch == 13) {
        Commit();
        return false;
    }
    // Either key is rewritten to the user's separator and is refused when decimals are off or the
    // text already holds one.
    if (ch == ',' || ch == '.') {
        const char separator = DecimalSeparator();
        if (!allow_dec_ || Text().find(separator) != std::string::npos) return false;
        ch = static_cast<char32_t>(separator);
        return true;
    }
    if (ch == '-') {
        // Without AllowNeg a minus sign could only produce values the bounds refuse.
        if (!allow_neg_) return false;
        // At the start of the text the '-' is inserted as typed; elsewhere it toggles the sign and
        // the key is swallowed.
        if (SelStart() == 0) return true;
        ToggleSign();
        return false;
    }
    return false;
}

bool TNumEdit::WheelNotches(std::int32_t notches) {
    const double step = notches > 0 ? increment_ : -increment_;
    for (std::int32_t i = 0; i < std::abs(notches); ++i) {
        // Writing the stepped value and rewriting the clamped value read back stores the bounded
        // result: with bounds 0 to 10 and text "10", one notch up writes "11", and the reread
        // clamps it back to "10".
        SetFloatValue(FloatValue() + step);
        SetFloatValue(FloatValue());
        if (OnUpdated) OnUpdated(*this);
    }
    return true;
}

}  // namespace corvex::ui
