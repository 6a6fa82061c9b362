// Failure codes in words, for the messages programs show their users: what an HRESULT
// means, and which file it is about where the platform knows (natively, the registry
// file of a registry failure). FormatMessage's text on Windows (in UTF-8, as every text
// the program shows), the native layer's own texts elsewhere.
#pragma once

#include "platform/com.h"

#include <string>

// A registry call that waited too long (natively: another program held the registry
// file's lock past the longest wait), as HRESULT_FROM_WIN32(ERROR_TIMEOUT) gives it.
constexpr HRESULT registryWaitTimedOut = static_cast<HRESULT>(0x800705B4u);

// What hr means in words, with the file it concerns where the platform knows it:
// "the class is not registered; registry file /home/ann/.config/corvane/registry".
std::string ErrorWords(HRESULT hr);
// The words, then the code in hexadecimal: "the class is not registered (0x80040154)".
std::string ErrorText(HRESULT hr);
// The code alone: "0x80040154".
std::string ErrorCode(HRESULT hr);
