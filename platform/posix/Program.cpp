// The command line and messages natively: argv as it is, and text as its bytes.
#include "platform/program.h"

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    if (argc < 1) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
}

void WriteText(std::FILE* stream, const std::string& text) { std::fwrite(text.data(), 1, text.size(), stream); }
