// What a failed file call's error number means, in the host's own words.
#pragma once

#include <string>

namespace corvane {

// The reason a file could not be written or read, for a message that names the file
// first: "the disk is full", "the file has grown larger than this system allows", ...;
// the system's own text, in lower case, for an error without words of its own.
std::string FileErrorWords(int errorNumber);

}  // namespace corvane
