// TNumEdit: the numeric entry box beside each slider.
//
// The value lives only in the text. Typed characters are filtered (digits, backspace,
// one locale decimal separator, '-' toggling the sign); Enter commits the text and the
// mouse wheel steps the value by Increment, both clamped to [MinValue, MaxValue] (MinValue
// wins when the bounds cross) and both raising OnUpdated. Writing FloatValue from code
// never raises OnUpdated and does not clamp; reading it clamps. Text that is not a number
// makes reading FloatValue throw std::invalid_argument with the conversion message, which
// the event loop shows as an error box; empty text reads as 0.
#pragma once

#include <cstdint>
#include <string>

#include "ui/widgets.h"

namespace corvex::ui {

// The user's decimal separator ('.' or ','). Tests may replace it.
char DecimalSeparator();
void SetDecimalSeparator(char separator);

// The value formatted as "#######0.##": at least one digit before the separator, at most
// two after it, trailing zeros and a bare separator dropped, no grouping.
std::string FormatFloat2(double value, char separator);

class TNumEdit : public Edit {
  public:
    TNumEdit(Widget* parent, std::string name);  // text "0", bounds 0 and 0, increment 1

    // Throws std::invalid_argument for text that is not a number.
    double FloatValue() const;
    void SetFloatValue(double value);
    std::int32_t IntegerValue() const;
    void SetIntegerValue(std::int32_t value);  // only when AllowDec is false

    bool AllowDec() const { return allow_dec_; }
    void SetAllowDec(bool allow) { allow_dec_ = allow; }
    bool AllowNeg() const { return allow_neg_; }
    void SetAllowNeg(bool allow) { allow_neg_ = allow; }
    double MinValue() const { return min_value_; }
    void SetMinValue(double value) { min_value_ = value; }
    double MaxValue() const { return max_value_; }
    void SetMaxValue(double value) { max_value_ = value; }
    double Increment() const { return increment_; }
    void SetIncrement(double value) { increment_ = value; }

    NotifyEvent OnUpdated;

  protected:
    bool FilterChar(char32_t& ch) override;
    bool WheelNotches(std::int32_t notches) override;

  private:
    double Clamp(double value) const;
    void Commit();
    void ToggleSign();

    bool allow_dec_ = true;
    bool allow_neg_ = true;
    double max_value_ = 0;
    double min_value_ = 0;
    double increment_ = 1.0;
};

}  // namespace corvex::ui
