#include "cases/RemarkRtf.h"

#include <QTextDocument>

#include "cases/RemarkText.h"
#include "platform/QtText.h"
#include "platform/Rtf.h"

namespace remark_rtf {

void Install() {
    remark_text::Install({
        [](const std::string& plain) {
            QTextDocument doc;
            QString t = qs(plain);
            t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            doc.setPlainText(t);
            return rtf::Write(doc);
        },
    });
}

}  // namespace remark_rtf
