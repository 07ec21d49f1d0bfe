// The chart engine with its report, as the main window uses it.
#pragma once

#include "chart/ChartEngine.h"
#include "interpret/ChartReport.h"
