// File call errors in words.
#include "host/FileErrorWords.h"

#include <cctype>
#include <system_error>

namespace corvane {

std::string FileErrorWords(int errorNumber)
{
    // Maps the raw number into the generic category, so the std::errc comparisons below hold
    // whatever numbering the platform uses.
    const std::error_condition error = std::generic_category().default_error_condition(errorNumber);
    if (error == std::errc::no_space_on_device) return "the disk is full";
    if (error == std::errc::file_too_large) return "the file has grown larger than this system allows";
    if (error == std::errc::io_error) return "the disk reported an input/output error";
    if (error == std::errc::read_only_file_system) return "the disk is read-only";
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return "permission denied";
    if (error == std::errc::broken_pipe) return "the program reading the output has ended";
    // Checked only after the known conditions; zero would otherwise get the library's text for no
    // error.
    if (errorNumber == 0) return "the system gave no reason";
    std::string text = std::generic_category().message(errorNumber);
    // Only the first letter is lowered, because the text follows the file's name in a message.
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace corvane
