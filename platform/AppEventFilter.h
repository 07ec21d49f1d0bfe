// One application-wide event filter of a kind: installed once, removed and freed by uninstall.
#pragma once

#include <QCoreApplication>

template <class Filter>
class AppEventFilter {
public:
    void install() {
        if (filter_ || !qApp) return;
        filter_ = new Filter;
        qApp->installEventFilter(filter_);
    }
    void uninstall() {
        if (!filter_) return;
        if (qApp) qApp->removeEventFilter(filter_);
        delete filter_;
        filter_ = nullptr;
    }

private:
    Filter* filter_ = nullptr;
};
