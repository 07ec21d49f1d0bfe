// The chart engine with its report, as the main window uses it.
#pragma once

#include "chart/Teravex.h"
#include "interpret/ChartReport.h"
