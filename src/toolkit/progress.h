#pragma once
// CProgressUI: a bar showing a value within a range (0..100 unless the layout says otherwise).

#include "toolkit/label.h"

namespace toolkit {

class CProgressUI : public CLabelUI {
public:
    std::string GetClass() const override { return "Progress"; }
    int GetMinValue() const { return min_; }
    int GetMaxValue() const { return max_; }
    // A range with max below min is turned round.
    void SetRange(int min, int max);
    int GetValue() const { return value_; }
    // Values outside the range are clamped to it.
    void SetValue(int value);
    void SetAttribute(std::string_view name, std::string_view value) override;

private:
    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
};

} // namespace toolkit
