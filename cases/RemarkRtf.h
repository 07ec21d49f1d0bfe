// Installs the program's rich-text codec as the case store's remark converter.
#pragma once

namespace remark_rtf {
void Install();
}
