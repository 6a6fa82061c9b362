// Offers a filter arbitrary media types: the format rules, a stored pin type, and a
// whole connection of source -> filter -> sink with them, followed by a little audio.
// Short and oversized format blocks, odd block alignments and zero rates included.
#include "plugin/CrossFeedFilter.h"
#include "base/MediaTypeRecord.h"
#include "support/CrossFeedChain.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace corvane;

namespace {

GUID AnyGuid(FuzzedDataProvider& input, const GUID& likely, const GUID& alternative)
{
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0: {
        GUID guid;
        const std::vector<std::uint8_t> bytes = input.ConsumeBytes<std::uint8_t>(sizeof guid);
        std::memset(&guid, 0, sizeof guid);
        if (!bytes.empty()) std::memcpy(&guid, bytes.data(), bytes.size());
        return guid;
    }
    case 1: return alternative;
    default: return likely;
    }
}

// A type whose format block is held by `block`, usually a WAVEFORMATEX close to a
// valid one so that the fuzzer reaches the deeper rules.
AM_MEDIA_TYPE AnyType(FuzzedDataProvider& input, std::vector<BYTE>& block)
{
    AM_MEDIA_TYPE type{};
    const bool isFloat = input.ConsumeBool();
    type.majortype = AnyGuid(input, MEDIATYPE_Audio, MEDIATYPE_Audio);
    type.subtype = AnyGuid(input, isFloat ? MEDIASUBTYPE_IEEE_FLOAT : MEDIASUBTYPE_PCM, MEDIASUBTYPE_PCM);
    type.formattype = AnyGuid(input, FORMAT_WaveFormatEx, FORMAT_WaveFormatEx);
    type.bFixedSizeSamples = input.ConsumeBool();
    type.bTemporalCompression = input.ConsumeIntegralInRange(0, 7) == 0;
    type.lSampleSize = input.ConsumeIntegral<ULONG>();

    WAVEFORMATEX format{};
    format.wFormatTag =
        input.ConsumeBool() ? (isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM) : input.ConsumeIntegral<WORD>();
    format.nChannels = input.ConsumeBool() ? input.ConsumeIntegralInRange<WORD>(1, 2) : input.ConsumeIntegral<WORD>();
    format.nSamplesPerSec = input.ConsumeBool() ? 44100 : input.ConsumeIntegral<DWORD>();
    format.wBitsPerSample = input.ConsumeBool() ? (isFloat ? 32 : 16) : input.ConsumeIntegral<WORD>();
    format.nBlockAlign = input.ConsumeBool()
                             ? static_cast<WORD>(static_cast<unsigned>(format.nChannels) * format.wBitsPerSample / 8)
                             : input.ConsumeIntegral<WORD>();
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.cbSize = input.ConsumeIntegral<WORD>();

    const std::size_t blockSize =
        input.ConsumeBool() ? sizeof format : input.ConsumeIntegralInRange<std::size_t>(0, 64);
    block.assign(blockSize, 0);
    if (blockSize > 0) std::memcpy(block.data(), &format, std::min(blockSize, sizeof format));
    type.cbFormat = static_cast<ULONG>(blockSize);
    type.pbFormat = blockSize > 0 || input.ConsumeBool() ? block.data() : nullptr;
    // A host may also claim a block it did not give.
    if (input.ConsumeIntegralInRange(0, 15) == 0) {
        type.pbFormat = nullptr;
    }
    return type;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CoInitialize(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<BYTE> inputBlock;
    std::vector<BYTE> outputBlock;
    const AM_MEDIA_TYPE inputType = AnyType(input, inputBlock);
    const AM_MEDIA_TYPE outputType = AnyType(input, outputBlock);

    CrossFeedChain chain;
    CrossFeedFilter& filter = *chain.filter;
    filter.CheckPinType(PINDIR_INPUT, &inputType);
    filter.CheckPinType(PINDIR_OUTPUT, &outputType);
    filter.CheckTypePair(&inputType, &outputType);
    filter.SetPinType(input.ConsumeBool() ? PINDIR_INPUT : PINDIR_OUTPUT, &inputType);

    // A source cannot hand over a type with a missing block, so only whole types are connected.
    if (inputType.cbFormat > 0 && inputType.pbFormat == nullptr) return 0;
    if (chain.ConnectInput(inputType) != S_OK) return 0;
    const bool negotiate = input.ConsumeBool() || (outputType.cbFormat > 0 && outputType.pbFormat == nullptr);
    if (chain.ConnectOutput(negotiate ? nullptr : &outputType) != S_OK) return 0;
    if (chain.Run() != S_OK) return 0;
    const std::vector<float> audio(input.ConsumeIntegralInRange<std::size_t>(0, 1024), 0.25f);
    REFERENCE_TIME start = 0;
    chain.Push(audio, &start);
    return 0;
}
