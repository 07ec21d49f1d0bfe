/*
 * Accepts the input only while its GBK byte length stays within maxBytes_.
 */
#include "entry/GbkLimit.h"

#include "platform/QtText.h"
#include "platform/Text.h"

QValidator::State GbkLengthValidator::validate(QString& input, int&) const {
    return text::gbkLength(ss(input)) <= maxBytes_ ? Acceptable : Invalid;
}
