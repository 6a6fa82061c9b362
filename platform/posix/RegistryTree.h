// The registry's keys and values in memory, and their text form on disk.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "posix/com.h"

// Orders key names the way the registry compares them: ASCII letters without case.
struct RegistryNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// True when two key or value names are the same name to the registry.
bool SameRegistryName(std::string_view a, std::string_view b);

class RegistryTree {
public:
    // Longest key name, longest value name and deepest nesting the store accepts.
    static constexpr std::size_t maxKeyNameLength = 255;
    static constexpr std::size_t maxValueNameLength = 16383;
    static constexpr std::size_t maxDepth = 512;

    struct Value {
        std::string name;  // empty for the key's default value
        DWORD type = 0;
        std::string data;  // exactly the bytes stored, with or without a terminating NUL
    };

    struct Key {
        std::string name;
        std::vector<Value> values;  // in the order they were first set
        std::map<std::string, std::unique_ptr<Key>, RegistryNameLess> subkeys;

        Key* Find(std::string_view child);
        const Key* Find(std::string_view child) const;
        // The child of that name, created when missing; created reports which.
        Key& Create(const std::string& child, bool* created = nullptr);
        Value* FindValue(std::string_view valueName);
        const Value* FindValue(std::string_view valueName) const;
        void SetValue(const std::string& valueName, DWORD type, std::string data);
        bool DeleteValue(std::string_view valueName);
    };

    // The four predefined roots, always present.
    static const char* const rootNames[4];

    RegistryTree();

    Key& Root(int index) { return *roots[index]; }
    const Key& Root(int index) const { return *roots[index]; }

    // Follows a path of key names below a root; null when a key on the way is missing.
    Key* Find(int root, const std::vector<std::string>& path);
    const Key* Find(int root, const std::vector<std::string>& path) const;

    // The text form: a version line, then one "[root\key\...]" section per key followed
    // by its values, each written as `"name"=type:"bytes"` (`@` names the default value).
    // Bytes outside printable ASCII and the characters % and " are written as %XX.
    std::string ToText() const;

    // Reads the text form; false (leaving out untouched) when the text is not a
    // well-formed registry, whatever its contents.
    static bool ParseText(std::string_view text, RegistryTree& out);

private:
    std::unique_ptr<Key> roots[4];
};
