// Antilog axes: the coded log.antilog value (n.m stands for the digit 10*m
// times 10^n; negative codes for 10^-n) and the axis labelled with the
// physical values while the data are common logarithms.
#pragma once

#include <string_view>

#include "graph/linear_axis.hpp"

namespace graph {

// log10 of the value code c stands for.
float alogdecode(float c);
// The code of 10^x; mode 0 exact digit, 1 digit truncated, 2 digit raised
// to the next whole number.
float alogcode(float x, int mode);
// The code of the value d decades above the start of the decade of 10^x.
float alogdeccode(float x, float d, int mode);

// Draws one antilog axis from the value of `lowest_code` over the decades
// of `decades_code`; option words as for `axis`.  Ends for any input; codes
// that give no span or no finite decade draw the line alone.
void alogaxis(float x0, float y0, std::string_view label, float length, float angle,
              float lowest_code, float decades_code, const AxisOptions& options);

}  // namespace graph
