// Typing limit counted in GBK bytes, as the old edit boxes counted (a Chinese character is 2).
#pragma once

#include <QValidator>

class GbkLengthValidator : public QValidator {
public:
    GbkLengthValidator(int maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}
    State validate(QString& input, int& pos) const override;

private:
    int maxBytes_;
};
