// The Prometheus text exposition format (version 0.0.4), as a node exporter's
// textfile collector reads it: each family once, its HELP and TYPE lines before its
// samples; a label value in double quotes with its backslashes, double quotes and
// line feeds escaped.
#pragma once

#include <cstdint>

#include "foundation/text.h"

struct PromLabel {
    const char* name;
    const char* value;
};

// "# HELP name help" and "# TYPE name type" (help holds no backslash or line feed).
bool AppendPromFamily(Text* out, const char* name, const char* type, const char* help);
// "name{label="value",...} value": the labels in the order given, none when count is 0.
bool AppendPromSample(Text* out, const char* name, const PromLabel* labels, int count, int64_t value);
// The same with thousandths of the value, written as a decimal fraction with three
// digits after the point ("12.345", "0.007"), by integer arithmetic alone.
bool AppendPromSampleMilli(Text* out, const char* name, const PromLabel* labels, int count, int64_t thousandths);
// value between double quotes, escaped.
bool AppendPromLabelValue(Text* out, const char* value);
