/*
 * Gives the store one function-local RtfWriter, built on the first call, that turns plain remark
 * text into RTF through a Qt text document.
 */
#include "cases/RemarkRtf.h"

#include <QTextDocument>

#include "platform/QtText.h"
#include "platform/Rtf.h"

namespace remark_rtf {
namespace {

class RtfWriter : public IRemarkWriter {
public:
    std::string ToRtf(const std::string& plain) const override {
        QTextDocument doc;
        QString t = qs(plain);
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        doc.setPlainText(t);
        return rtf::Write(doc);
    }
};

}  // namespace

const IRemarkWriter& Writer() {
    static const RtfWriter writer;
    return writer;
}

}  // namespace remark_rtf
