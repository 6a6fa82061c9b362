// The registry's keys and values in memory, and their text form on disk.
#include "posix/RegistryTree.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

constexpr std::string_view headerLine = "Corvane registry 1";

// Each type that has a name is written by that name; AppendType and ParseType both search this
// table, so a type missing from it round-trips as its decimal number (type 5 is written "5" and
// read back as 5).
struct TypeName {
    DWORD type;
    const char* name;
};
constexpr TypeName typeNames[] = {{0, "none"},  {1, "sz"},       {2, "expand_sz"}, {3, "binary"},
                                  {4, "dword"}, {7, "multi_sz"}, {11, "qword"}};

// Lowers only ASCII A to Z, so bytes of 0x80 and above compare exactly; all name comparison,
// ordering and folding go through this.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Control bytes, bytes from 0x7F up, % and " become % and two upper-case hex digits (a newline
// becomes "%0A", a quote "%22"). Since no raw quote or newline is ever written, each value stays
// on one line and its closing quote is found by a plain search.
void AppendEncoded(std::string& out, std::string_view bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == '%' || c == '"') {
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0xF]);
        } else {
            out.push_back(c);
        }
    }
}

// Accepts lower-case digits too, though AppendEncoded only writes upper-case ones.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Undoes AppendEncoded; refuses raw bytes that the writer would have encoded.
bool Decode(std::string_view text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (text[i] == '%') {
            // A % needs two more characters: for "%4", i is 0 and the size is 2, so it is refused.
            if (i + 2 >= text.size()) return false;
            int high = HexDigit(text[i + 1]);
            int low = HexDigit(text[i + 2]);
            if (high < 0 || low < 0) return false;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (byte < 0x20 || byte >= 0x7F || text[i] == '"') {
            return false;
        } else {
            out.push_back(text[i]);
        }
    }
    return true;
}

void AppendType(std::string& out, DWORD type)
{
    for (const TypeName& entry : typeNames) {
        if (entry.type == type) {
            out += entry.name;
            return;
        }
    }
    out += std::to_string(type);
}

bool ParseType(std::string_view text, DWORD& type)
{
    for (const TypeName& entry : typeNames) {
        if (text == entry.name) {
            type = entry.type;
            return true;
        }
    }
    // At most ten digits, enough for 4294967295, so the sum cannot overflow; "4294967296" passes
    // this test and fails the next. Leading zeros are allowed: "007" reads as 7.
    if (text.empty() || text.size() > 10) return false;
    unsigned long long number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (number > 0xFFFFFFFFull) return false;
    type = static_cast<DWORD>(number);
    return true;
}

// Writes a section for every key below a root, even one without values, so empty keys survive a
// round trip; a root gets one only when it has values. Children follow in the map's case-blind
// order, and path is extended in place for each and cut back afterwards.
void AppendKey(std::string& out, const RegistryTree::Key& key, std::string& path, bool isRoot)
{
    if (!isRoot || !key.values.empty()) {
        out += '[';
        out += path;
        out += "]\n";
        for (const RegistryTree::Value& value : key.values) {
            if (value.name.empty()) {
                out += '@';
            } else {
                out += '"';
                AppendEncoded(out, value.name);
                out += '"';
            }
            out += '=';
            AppendType(out, value.type);
            out += ":\"";
            AppendEncoded(out, value.data);
            out += "\"\n";
        }
    }
    for (const auto& entry : key.subkeys) {
        std::size_t length = path.size();
        path += '\\';
        AppendEncoded(path, entry.second->name);
        AppendKey(out, *entry.second, path, false);
        path.resize(length);
    }
}

// A backslash would split the name into two keys when read back.
bool ValidKeyName(const std::string& name)
{
    return !name.empty() && name.size() <= RegistryTree::maxKeyNameLength && name.find('\\') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// "[root\a\b]": selects (and creates) that key.
RegistryTree::Key* ParseSection(std::string_view line, RegistryTree& tree)
{
    // The caller has already seen the '['. "[]" leaves an empty root name that matches no root,
    // and an empty part such as in "[HKEY_USERS\]" decodes to an empty name that ValidKeyName
    // refuses.
    if (line.size() < 2 || line.back() != ']') return nullptr;
    std::string_view inner = line.substr(1, line.size() - 2);
    std::size_t end = inner.find('\\');
    std::string_view rootText = inner.substr(0, end);
    RegistryTree::Key* key = nullptr;
    for (int i = 0; i < 4; ++i)
        if (SameRegistryName(rootText, RegistryTree::rootNames[i])) key = &tree.Root(i);
    if (key == nullptr) return nullptr;
    std::size_t depth = 0;
    std::string name;
    while (end != std::string_view::npos) {
        inner.remove_prefix(end + 1);
        end = inner.find('\\');
        // Depth is counted only for parts that decoded and passed the name check; the 513th part
        // below the root fails.
        if (!Decode(inner.substr(0, end), name) || !ValidKeyName(name) || ++depth > RegistryTree::maxDepth)
            return nullptr;
        // Create reuses an existing key, so a section that repeats one, even in other case, adds
        // to the same key.
        key = &key->Create(name);
    }
    return key;
}

// A value name as the registry compares it: ASCII letters in lower case.
std::string FoldedName(const std::string& name)
{
    std::string folded(name);
    for (char& c : folded) c = Lower(c);
    return folded;
}

// `@=type:"bytes"` or `"name"=type:"bytes"`: adds a value to the key. `names` holds the
// folded names the key already has, so that a duplicate is found without a scan.
bool ParseValue(std::string_view line, RegistryTree::Key& key, std::unordered_set<std::string>& names)
{
    std::string name;
    // The caller guarantees the line starts with '@' or '"'; '@' leaves the name empty, and a
    // quoted empty name is refused, so the default value is written only one way.
    if (line.front() == '@') {
        line.remove_prefix(1);
    } else {
        std::size_t close = line.find('"', 1);
        if (close == std::string_view::npos || !Decode(line.substr(1, close - 1), name) || name.empty() ||
            name.size() > RegistryTree::maxValueNameLength || name.find('\0') != std::string::npos)
            return false;
        line.remove_prefix(close + 1);
    }
    if (line.empty() || line.front() != '=') return false;
    line.remove_prefix(1);
    std::size_t colon = line.find(':');
    DWORD type = 0;
    if (colon == std::string_view::npos || !ParseType(line.substr(0, colon), type)) return false;
    line.remove_prefix(colon + 1);
    // The data runs from the first quote after the colon to the line's last character, which must
    // be a quote.
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') return false;
    std::string data;
    if (!Decode(line.substr(1, line.size() - 2), data)) return false;
    // Checked last, so a refused line never marks its name as taken; "Foo" and "foo" in one key,
    // or two '@' lines, reject the whole text.
    if (!names.insert(FoldedName(name)).second) return false;
    key.values.push_back({std::move(name), type, std::move(data)});
    return true;
}

}  // namespace

// Compares lowered bytes as unsigned, so "abc" and "ABC" are equivalent: a map ordered by this
// holds one of them, and bytes from 0x80 sort after ASCII.
bool RegistryNameLess::operator()(const std::string& a, const std::string& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(Lower(x)) < static_cast<unsigned char>(Lower(y));
    });
}

bool SameRegistryName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// The index of a name here is the root index that Root and Find take; ToText writes the roots in
// this order.
const char* const RegistryTree::rootNames[4] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                                "HKEY_USERS"};

RegistryTree::RegistryTree()
{
    for (int i = 0; i < 4; ++i) {
        roots[i] = std::make_unique<Key>();
        roots[i]->name = rootNames[i];
    }
}

// The map compares std::string, hence the copy; the lookup ignores ASCII case.
RegistryTree::Key* RegistryTree::Key::Find(std::string_view child)
{
    auto found = subkeys.find(std::string(child));
    return found == subkeys.end() ? nullptr : found->second.get();
}

const RegistryTree::Key* RegistryTree::Key::Find(std::string_view child) const
{
    auto found = subkeys.find(std::string(child));
    return found == subkeys.end() ? nullptr : found->second.get();
}

RegistryTree::Key& RegistryTree::Key::Create(const std::string& child, bool* created)
{
    // Looking up a missing name inserts a null slot, so created is true exactly when it was null.
    // A name that differs only in case reuses the existing key, which keeps its first spelling.
    auto& slot = subkeys[child];
    if (created != nullptr) *created = !slot;
    if (!slot) {
        slot = std::make_unique<Key>();
        slot->name = child;
    }
    return *slot;
}

RegistryTree::Value* RegistryTree::Key::FindValue(std::string_view valueName)
{
    for (Value& value : values)
        if (SameRegistryName(value.name, valueName)) return &value;
    return nullptr;
}

const RegistryTree::Value* RegistryTree::Key::FindValue(std::string_view valueName) const
{
    for (const Value& value : values)
        if (SameRegistryName(value.name, valueName)) return &value;
    return nullptr;
}

void RegistryTree::Key::SetValue(const std::string& valueName, DWORD type, std::string data)
{
    // Replacing keeps the value's place and the spelling of its name; a new name goes to the end,
    // keeping first-set order.
    if (Value* value = FindValue(valueName)) {
        value->type = type;
        value->data = std::move(data);
    } else {
        values.push_back({valueName, type, std::move(data)});
    }
}

bool RegistryTree::Key::DeleteValue(std::string_view valueName)
{
    // Removes the first match only; values read by ParseText never share a folded name.
    auto found = std::find_if(values.begin(), values.end(),
                              [valueName](const Value& value) { return SameRegistryName(value.name, valueName); });
    if (found == values.end()) return false;
    values.erase(found);
    return true;
}

RegistryTree::Key* RegistryTree::Find(int root, const std::vector<std::string>& path)
{
    // An empty path returns the root itself.
    Key* key = roots[root].get();
    for (const std::string& name : path) {
        key = key->Find(name);
        if (key == nullptr) return nullptr;
    }
    return key;
}

const RegistryTree::Key* RegistryTree::Find(int root, const std::vector<std::string>& path) const
{
    const Key* key = roots[root].get();
    for (const std::string& name : path) {
        key = key->Find(name);
        if (key == nullptr) return nullptr;
    }
    return key;
}

std::string RegistryTree::ToText() const
{
    std::string out(headerLine);
    out += '\n';
    for (const auto& root : roots) {
        std::string path = root->name;
        AppendKey(out, *root, path, true);
    }
    return out;
}

bool RegistryTree::ParseText(std::string_view text, RegistryTree& out)
{
    // Parsing goes into a fresh tree that is moved into out only at the end, so any early return
    // leaves out as it was.
    RegistryTree tree;
    bool sawHeader = false;
    Key* current = nullptr;
    // The value names of every key read so far: a key's section may come more than once.
    std::unordered_map<const Key*, std::unordered_set<std::string>> valueNames;
    std::unordered_set<std::string>* currentNames = nullptr;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is still read; a trailing '\r' is dropped so CRLF files
        // parse too.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        // Before the header only blank lines are skipped; a comment line there is refused.
        if (!sawHeader) {
            if (line.empty()) continue;
            if (line != headerLine) return false;
            sawHeader = true;
        } else if (line.empty() || line.front() == '#' || line.front() == ';') {
            continue;
        } else if (line.front() == '[') {
            current = ParseSection(line, tree);
            if (current == nullptr) return false;
            // Pointers to unordered_map elements stay valid when it rehashes, so this one survives
            // later sections being added.
            currentNames = &valueNames[current];
        } else if (line.front() == '@' || line.front() == '"') {
            // A value line before any section has no key and is refused.
            if (current == nullptr || !ParseValue(line, *current, *currentNames)) return false;
        } else {
            return false;
        }
    }
    out = std::move(tree);
    return true;
}
