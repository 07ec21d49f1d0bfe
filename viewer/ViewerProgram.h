// The document viewer's program (viewer/ViewerMain.cpp) as a function, so that a program built around it
// runs the same viewer: the benchmark's, which watches the viewer's window from inside its process.
#pragma once

#include <functional>
#include <string>

class TFrmHtml;

namespace viewer_program {

// Says a word to the main window, with what goes with it (viewer/ViewerLink.h).
void Say(const char* word, const std::string& what = {});
// Runs the viewer as its command line asks; beside, when given, gets its window just before it shows.
int Run(int argc, char* argv[], const std::function<void(TFrmHtml&)>& beside = {});

}  // namespace viewer_program
