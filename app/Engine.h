// The chart engine's headers (with its report) for Qt code: its records use the word "slots", which Qt defines as a
// macro.
#pragma once

#pragma push_macro("slots")
#undef slots
#include "chart/Teravex.h"
#include "interpret/ChartReport.h"
#pragma pop_macro("slots")
