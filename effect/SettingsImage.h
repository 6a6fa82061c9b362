// The settings data that follows the settings stream's text header, as bytes: a
// count of pairs, then each pair's parameter slot and display value. Every field is
// 32 bits, little-endian; a value is the bit pattern of its float.
#pragma once

#include "effect/ParamTable.h"
#include "platform/stream.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace corvane {

// The format version of the settings data this build writes into the stream's header.
// A version fixes which table row each slot of the data carries; every earlier
// version stays readable through SlotParam.
constexpr int settingsVersion = 0;

struct SettingsPair {
    std::uint32_t slot;
    float value;
};

// The table row that `slot` carries in data of format `version`, or noSlotParam for a
// slot past the version's slots. A version this build does not know (a later one, or
// a negative number) is read as the one it writes.
constexpr DWORD noSlotParam = 0xFFFFFFFF;
DWORD SlotParam(int version, std::uint32_t slot);

// One pair of the data as the table sees it: the row it sets (noSlotParam: none) and
// its display value. `refused` marks a value that is not a finite number for a
// described parameter, which makes the data malformed; a spare row takes any value.
struct SettingsEntry {
    DWORD param;
    float value;
    bool refused;
};
SettingsEntry DecodePair(int version, SettingsPair pair);

// Reads the data that follows the header, of format `version`, from `stream`: the
// count, then each pair, handed to `apply` as the table sees it (rows it does not
// carry are passed over). Ends with E_FAIL at a failed or short read and at a refused
// value, which is not applied but stored in `refused` when given; the pairs before
// stay applied. S_OK otherwise.
HRESULT ReadSettingsData(IStream* stream, int version, const std::function<void(const SettingsEntry&)>& apply,
                         SettingsEntry* refused = nullptr);

class SettingsImage {
public:
    static constexpr std::size_t countBytes = 4;
    static constexpr std::size_t pairBytes = 8;
    // What the plug-in writes: the count and one pair for every slot of the table.
    static constexpr std::size_t writtenBytes = countBytes + paramSlotCount * pairBytes;

    // The image of the display values of slots 0 to 7, in slot order.
    static SettingsImage Of(const float (&values)[paramSlotCount]);
    const unsigned char* Bytes() const { return bytes; }

    // The count at `at` (countBytes bytes) and the pair at `at` (pairBytes bytes).
    static std::uint32_t ReadCount(const unsigned char* at);
    static SettingsPair ReadPair(const unsigned char* at);

private:
    unsigned char bytes[writtenBytes] = {};
};

}  // namespace corvane
