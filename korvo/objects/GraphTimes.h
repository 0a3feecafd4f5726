// The time settings of the trend graphs and the trend window: the sample interval fitted to a
// span and a largest sample count, the span fitted to an interval, and times aligned to whole
// intervals. Span, interval and shift step are seconds.
#pragma once

#include "platform/base/Types.h"

// The sample intervals a trend offers, seconds, ascending.
constexpr int kGraphIntervalCount = 21;
extern const unsigned kGraphIntervals[kGraphIntervalCount];

// Fits the interval to the span: coarser when the span needs more than maxSamples samples,
// finer when it gives fewer than ten; then the shift step to the span and the interval.
void FitGraphInterval(unsigned& span, unsigned& interval, unsigned& shift, unsigned maxSamples);
// Fits the span to the interval: at least ten samples, at most maxSamples; then the shift step.
void FitGraphTimeSpan(unsigned& span, unsigned& interval, unsigned& shift, unsigned maxSamples);
// An interval longer than the span becomes the span; span and time go down to whole intervals.
void AlignGraphTimes(unsigned& time, unsigned& interval, unsigned& span);
