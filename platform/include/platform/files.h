// Files and streams: opening, renaming and removing files, whether a stream is a terminal,
// flushing a file to disk, and removing temporary files when the user interrupts the program
// (Ctrl+C, SIGTERM and SIGHUP natively; the console control events on Windows). The system's
// own services on each platform.
//
// File names are UTF-8 throughout the program. On Windows these functions hand them to the
// system's wide (UTF-16) calls, so that a name in any language works whatever the code page;
// natively the name's bytes go to the system unchanged.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

// The path for the standard library's streams and std::filesystem, and back to UTF-8.
std::filesystem::path FilePath(const std::string& path);
std::string PathText(const std::filesystem::path& path);

// std::fopen for a UTF-8 name; null with errno set when the file does not open.
std::FILE* OpenStdioFile(const std::string& path, const char* mode);

// Renames from to to, replacing a file there, in one step; false with the system's reason in
// error when that fails (from is then left as it was).
bool RenameFile(const std::string& from, const std::string& to, std::string& error);

// An output file that is not complete yet, made by CreateOutputFile.
struct OutputFile {
    std::FILE* stream = nullptr;  // open for reading and writing
    std::string name;             // its path while it has one; empty while it has none
    std::string spareName;        // the path it takes on its way into place, where it has no name
    int interruptTicket = -1;     // removes name should the program be interrupted
};

// Makes a new, empty output file in folder that this user alone may read or write. It
// never opens an existing file and never follows a link. Natively it has no name where the
// file system allows (O_TMPFILE), so that nothing is left behind however the program ends;
// elsewhere it is made as folder/hiddenName and removed should the program be interrupted.
// False with the system's reason in error.
bool CreateOutputFile(const std::string& folder, const std::string& hiddenName, OutputFile& file, std::string& error);

// Puts a complete output file at path (in the folder it was made in), replacing a file
// there in one step. It first takes the permissions keep points to, or without keep those
// of a new file of this user, and with flush is written through to the disk. The stream
// is closed either way; false with the system's reason in error, and then nothing of the
// output file is left.
bool PlaceOutputFile(OutputFile& file, const std::string& path, const std::filesystem::perms* keep, bool flush,
                     std::string& error);

// Closes an output file that is not to be placed, and removes it.
void DiscardOutputFile(OutputFile& file);

// Has the stream pass bytes unchanged (Windows translates line ends in text mode).
void UseBinaryMode(std::FILE* stream);

// True when path names the file, pipe or device that stream writes to.
bool IsSameFile(std::FILE* stream, const std::string& path);

// Removes the file; false when it cannot (a missing file included).
bool RemoveFile(const std::string& path);

// True when stream is a terminal (a console on Windows), where progress may be drawn.
bool IsTerminal(std::FILE* stream);

// Writes the file's data and size through to the disk; false with the system's reason in
// error when that fails.
bool FlushFileToDisk(const std::string& path, std::string& error);

// Has path removed should the program be interrupted before ForgetOnInterrupt(ticket).
// Returns the ticket, or -1 when no more files can be watched (then nothing is removed).
// Any thread. The first call installs the handlers; a signal the process was told to
// ignore (nohup) stays ignored.
int RemoveOnInterrupt(const std::string& path);
void ForgetOnInterrupt(int ticket);

// True once an interruption asks the program to wind up: where the system cannot remove
// a file that is still open (Windows), the program stops its work, removes its
// temporary files and ends. Natively the removal is done in the signal handler itself
// and the process then ends as the signal asks, so this stays false.
bool InterruptRequested();
