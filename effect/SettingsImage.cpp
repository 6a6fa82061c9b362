// The settings data as bytes.
#include "effect/SettingsImage.h"

#include <cmath>
#include <cstring>

namespace corvane {

namespace {

void PutWord(std::uint32_t word, unsigned char* at)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(word >> (8 * i));
}

std::uint32_t Word(const unsigned char* at)
{
    std::uint32_t word = 0;
    for (int i = 3; i >= 0; --i) word = word << 8 | at[i];
    return word;
}

}  // namespace

// Version 0's slots, in order: the parameters as first published, then the spare slot.
constexpr DWORD version0Slots[] = {paramBypass, paramGainR, paramGainL, paramPanR,
                                   paramPanL,   paramXGain, paramXPan,  paramSpare};

// The version written stores slot i as row i (SettingsImage::Of): its slots must be the
// table's rows in order. A row added to the table needs a new version with its own
// list of slots, while the older lists stay for the data already saved.
constexpr bool WrittenSlotsAreTheRows()
{
    if (sizeof version0Slots / sizeof version0Slots[0] != paramSlotCount) return false;
    for (DWORD slot = 0; slot < paramSlotCount; ++slot)
        if (version0Slots[slot] != slot) return false;
    return true;
}
static_assert(settingsVersion == 0 && WrittenSlotsAreTheRows(), "the written version's slots are the table's rows");

DWORD SlotParam(int /*version*/, std::uint32_t slot)
{
    // Version 0 is the only one so far, and the one read for every other number.
    return slot < sizeof version0Slots / sizeof version0Slots[0] ? version0Slots[slot] : noSlotParam;
}

SettingsEntry DecodePair(int version, SettingsPair pair)
{
    const DWORD param = SlotParam(version, pair.slot);
    const bool described = param != noSlotParam && param < paramCount;
    return SettingsEntry{param, pair.value, described && !std::isfinite(pair.value)};
}

namespace {

// Reads exactly `size` bytes: false for a failed or short read.
bool ReadExactly(IStream* stream, unsigned char* bytes, ULONG size)
{
    ULONG read = 0;
    const HRESULT hr = stream->Read(bytes, size, &read);
    return SUCCEEDED(hr) && read == size;
}

}  // namespace

HRESULT ReadSettingsData(IStream* stream, int version, const std::function<void(const SettingsEntry&)>& apply,
                         SettingsEntry* refused)
{
    unsigned char field[SettingsImage::pairBytes];
    if (!ReadExactly(stream, field, SettingsImage::countBytes)) return E_FAIL;
    const std::uint32_t count = SettingsImage::ReadCount(field);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!ReadExactly(stream, field, SettingsImage::pairBytes)) return E_FAIL;
        const SettingsEntry entry = DecodePair(version, SettingsImage::ReadPair(field));
        if (entry.refused) {
            if (refused != nullptr) *refused = entry;
            return E_FAIL;
        }
        if (entry.param != noSlotParam) apply(entry);
    }
    return S_OK;
}

SettingsImage SettingsImage::Of(const float (&values)[paramSlotCount])
{
    SettingsImage image;
    PutWord(paramSlotCount, image.bytes);
    for (std::uint32_t slot = 0; slot < paramSlotCount; ++slot) {
        unsigned char* pair = image.bytes + countBytes + slot * pairBytes;
        std::uint32_t bits;
        std::memcpy(&bits, &values[slot], sizeof bits);
        PutWord(slot, pair);
        PutWord(bits, pair + 4);
    }
    return image;
}

std::uint32_t SettingsImage::ReadCount(const unsigned char* at) { return Word(at); }

SettingsPair SettingsImage::ReadPair(const unsigned char* at)
{
    const std::uint32_t bits = Word(at + 4);
    SettingsPair pair{Word(at), 0.0f};
    std::memcpy(&pair.value, &bits, sizeof pair.value);
    return pair;
}

}  // namespace corvane
