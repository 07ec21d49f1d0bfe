// Sanitizer settings built into every test program of a sanitizer build, so they hold however the
// test is started (ctest, by hand, or as a child process of another test).

// Leaks inside Qt 6.4 itself: the PDF view's renderer, the PDF library's loader and the scroller
// gesture of a scroll area are never freed by Qt.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6Pdf.so\n"
           "leak:QScroller::grabGesture\n";
}

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }
