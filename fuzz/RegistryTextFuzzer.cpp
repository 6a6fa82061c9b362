// Parses arbitrary bytes as the text of the native registry file: no input may crash
// the reader, and a text it accepts must write out to a text that reads back to the
// same registry.
#include "posix/RegistryTree.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RegistryTree tree;
    if (!RegistryTree::ParseText(std::string_view(reinterpret_cast<const char*>(data), size), tree)) return 0;
    const std::string written = tree.ToText();
    RegistryTree reread;
    if (!RegistryTree::ParseText(written, reread)) __builtin_trap();
    if (reread.ToText() != written) __builtin_trap();
    return 0;
}
