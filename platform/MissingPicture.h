// The sign a picture that cannot be shown shows, in a document shown or printed: Qt's own for a
// missing picture; and what a copy of a document (a print's, the judge's) answers for a resource it
// asks for, so that it never opens a name as a file itself (a pipe or a device among them).
#pragma once

#include <QVariant>

class QImage;

namespace missing_picture {

const QImage& Image();
// For a picture the sign, for anything else nothing.
QVariant Resource(int type);

}  // namespace missing_picture
