// The document viewer's program (TeravViewer, beside the main program): shows one document of the
// doc/ folder, and the documents its links lead to, in a process of its own, started by the main
// window for each document (app/DocumentProcess.h). Whatever Qt does with a page (some pages crash
// Qt 6.4's own layout) ends here, never in the main window. It takes the main window's look on its
// command line, says what it shows on its standard output and listens on its standard input
// (viewer/ViewerLink.h); it ends at once when its window closes or the main window's end closes its
// input, leaving its threads (a link's judge, pictures being decoded) to the end of the process.
//
// TeravViewer [--parent=WID] [--over=X,Y,W,H] [--font-step=N] [--menu-font] [--skin=FILE] [--on-top] FILE
#include "viewer/ViewerProgram.h"

int main(int argc, char* argv[]) { return viewer_program::Run(argc, argv); }
