// What the main window (app/DocumentProcess.h) and the document viewer's program (app/ViewerMain.cpp)
// say to each other: lines of UTF-8, a word and, after one blank, what goes with it. The viewer says
// its words on its standard output; the main window says its own on the viewer's standard input, whose
// end (the main window gone) ends the viewer.
#pragma once

namespace viewer_link {

// The program's name, beside the main program's executable.
inline constexpr const char* Program = "TeravViewer";

// The viewer to the main window:
inline constexpr const char* Showing = "showing";          // + the file of the document now in the window
inline constexpr const char* FirstScreen = "first-screen";  // the first document's first screen is drawn
inline constexpr const char* Refused = "refused";          // + why the first document cannot be shown; it ends
inline constexpr const char* Here = "here";                // it has come to the front, as asked
inline constexpr const char* PicturesIn = "pictures-in";    // the last picture of the document shown is in

// The main window to the viewer:
inline constexpr const char* Raise = "raise";  // come to the front and say so (a click on the main window)

}  // namespace viewer_link
