// Installs the program's rich-text writer as the case store's remark file writer.
#pragma once

namespace remark_rtf {
void Install();
}
