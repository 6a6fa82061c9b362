// Native declarations of the module services the product uses, with the published
// names and values: module handles and file names, the thread's last error, code
// page conversions (the ANSI code page is UTF-8 here) and wsprintfA.
#pragma once

#include <cstdarg>

#include "posix/com.h"
#include "posix/winerror.h"

// A module handle is the address at which the shared object (or the program) is
// loaded, the base that dladdr reports for any address inside it.
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef BOOL* LPBOOL;
typedef const CHAR* LPCCH;
typedef const WCHAR* LPCWCH;

constexpr DWORD MAX_PATH = 260;

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;

extern "C" {
DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

// The full path of the module's file, or of the program for a null handle. A buffer too
// small receives the path cut to nSize - 1 characters and its NUL; the result is then
// nSize and the last error ERROR_INSUFFICIENT_BUFFER. 0 with ERROR_MOD_NOT_FOUND for a
// handle that is no module.
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

// Nothing to switch off natively: there are no per-thread notifications. TRUE.
BOOL DisableThreadLibraryCalls(HMODULE hLibModule);

// Code page conversions: CP_ACP, CP_OEMCP, CP_THREAD_ACP and CP_UTF8 all mean UTF-8.
// A count of -1 converts up to and including the NUL; an output size of 0 asks for the
// size needed. 0 on failure, with ERROR_INVALID_PARAMETER, ERROR_INSUFFICIENT_BUFFER or
// ERROR_NO_UNICODE_TRANSLATION as the last error.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar);
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCCH lpDefaultChar, LPBOOL lpUsedDefaultChar);

// Formats like the Windows function: %[-][#][0][width][.precision] with the types c C d i
// u x X s S p, the size prefixes h, l (both 32-bit like LONG) and I64; %s is a narrow and
// %S, %ls a wide (UTF-16) string. Writes at most 1024 bytes including the NUL and
// returns the characters written without it.
int wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
int wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist);
}

// The handle of the module that holds address (a function or variable of its own), so
// a library can find its own handle without a loader callback. Null if none does.
HMODULE ModuleFromAddress(const void* address);
