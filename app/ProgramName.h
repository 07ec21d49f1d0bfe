// The program's name: the main window's caption, and the title of the messages of the program and of
// the document viewer's own program, which a user takes for a part of it.
#pragma once

inline constexpr const char* kProgramName = "OrvaneTerav 3.9 ";
