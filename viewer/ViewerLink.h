// What the main window (app/DocumentProcess.h) and the document viewer's program (viewer/ViewerMain.cpp)
// say to each other: lines, each a word and, after one blank, what goes with it. The viewer says its
// words on its standard output; the main window says its own on the viewer's standard input, whose
// end (the main window gone) ends the viewer. What goes with a word, and the file on the viewer's
// command line, are escaped (Escape): a file name may hold any byte, a newline or bytes that are no
// UTF-8 among them, and is told whole, never read as a word of its own.
#pragma once

#include <string>
#include <string_view>

namespace viewer_link {

// The program's name, beside the main program's executable.
inline constexpr const char* Program = "TeravViewer";

// The viewer to the main window:
inline constexpr const char* Showing = "showing";          // + the file of the document now in the window
inline constexpr const char* Following = "following";      // + the file a followed link leads to, being judged
inline constexpr const char* FirstScreen = "first-screen";  // the first document's first screen is drawn
inline constexpr const char* Refused = "refused";          // + why the first document cannot be shown; it ends
inline constexpr const char* Here = "here";                // it has come to the front, as asked
inline constexpr const char* PicturesIn = "pictures-in";    // the last picture of the document shown is in

// The main window to the viewer:
inline constexpr const char* Raise = "raise";  // come to the front and say so (a click on the main window)

// '%', control characters and every byte that is no part of a UTF-8 character as %XX; the rest (the
// characters of a Chinese name among them) as it is.
std::string Escape(std::string_view bytes);
std::string Unescape(std::string_view escaped);

// One line: the word, what goes with it escaped, and the newline.
std::string Line(std::string_view word, std::string_view what = {});
// A line said (without its newline): its word, and what goes with it as it was before it was escaped.
struct Said {
    std::string word;
    std::string what;
};
Said Read(std::string_view line);

}  // namespace viewer_link
