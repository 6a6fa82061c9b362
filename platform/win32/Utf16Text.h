// Text between the program's UTF-8 and the UTF-16 of the system's wide calls.
#pragma once

#include <string>

// A character the other form cannot hold (broken UTF-8, a lone surrogate) becomes U+FFFD.
std::wstring WideText(const std::string& utf8);
std::string Utf8Text(const std::wstring& utf16);
