// The program's command line and messages: the system's own services on each platform.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The arguments after the program's name, in UTF-8. On Windows they are read from the
// UTF-16 command line, so that a file name in any language arrives whole (argv holds them in
// the ANSI code page, which has no room for most); natively they are argv's bytes.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Writes UTF-8 text to stream so that it reads as written. A Windows console is given it as
// UTF-16, since its code page could not show most names; anywhere else (a terminal, a file,
// a pipe) it goes as the UTF-8 bytes. What the stream holds already is written first.
void WriteText(std::FILE* stream, const std::string& text);
