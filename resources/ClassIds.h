// The class ids of the library's two COM classes, written once as registry text:
// the plug-in, the installer and the host take them from here, as structures or as text.
#pragma once

#include "platform/com.h"

namespace corvane {

namespace class_ids {

constexpr unsigned HexDigit(char c)
{
    return c >= '0' && c <= '9'   ? static_cast<unsigned>(c - '0')
           : c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
           : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                                  : throw "not a hexadecimal digit";  // fails the constant evaluation
}

// The number written in hex by `count` characters of text from `first`.
constexpr unsigned long long HexField(const char* text, int first, int count)
{
    unsigned long long value = 0;
    for (int i = 0; i < count; ++i) value = value * 16 + HexDigit(text[first + i]);
    return value;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" as a GUID, at compile time.
constexpr GUID FromText(const char (&text)[39])
{
    return GUID{static_cast<decltype(GUID{}.Data1)>(HexField(text, 1, 8)),
                static_cast<unsigned short>(HexField(text, 10, 4)),
                static_cast<unsigned short>(HexField(text, 15, 4)),
                {static_cast<unsigned char>(HexField(text, 20, 2)), static_cast<unsigned char>(HexField(text, 22, 2)),
                 static_cast<unsigned char>(HexField(text, 25, 2)), static_cast<unsigned char>(HexField(text, 27, 2)),
                 static_cast<unsigned char>(HexField(text, 29, 2)), static_cast<unsigned char>(HexField(text, 31, 2)),
                 static_cast<unsigned char>(HexField(text, 33, 2)), static_cast<unsigned char>(HexField(text, 35, 2))}};
}

}  // namespace class_ids

// The cross-feed filter "Corvane".
inline constexpr char crossFeedFilterIdText[] = "{D279BAC6-EC61-4130-ABA4-23D774846F60}";
inline constexpr CLSID CLSID_CrossFeedFilter = class_ids::FromText(crossFeedFilterIdText);

// Its property page "Brivo Properties".
inline constexpr char brivoPropPageIdText[] = "{4C2B3C5C-DA5B-4F44-A921-DE74FA588FB8}";
inline constexpr CLSID CLSID_BrivoPropPage = class_ids::FromText(brivoPropPageIdText);

}  // namespace corvane
