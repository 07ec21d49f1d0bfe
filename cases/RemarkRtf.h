// The program's rich-text writer for the case store's remark files (it needs Qt's text document, so
// a running application).
#pragma once

#include "cases/RemarkText.h"

namespace remark_rtf {
const IRemarkWriter& Writer();
}
