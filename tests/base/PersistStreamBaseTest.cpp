// The settings stream: the text version header, the dirty flag, and the image of
// the processor's parameter values as an object like the filter saves and loads it.
#include "base/PersistStreamBase.h"

#include "base/MemoryStream.h"
#include "plugin/CrossFeedProcessor.h"
#include "effect/ParamTable.h"
#include "effect/SettingsImage.h"
#include "support/FakeAutomationOwner.h"
#include "support/FaultyStream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace corvane;

namespace {

// Persistence over the cross-feed processor's settings, with the data hooks
// overridden as the plug-in's filter overrides them.
class SettingsObject : public CrossFeedProcessor, public PersistStreamBase {
public:
    // Points the processor's parameters at the owner's source, so Set and Value below reach the
    // same values the save and load hooks use.
    SettingsObject() { SetParamSource(owner.ParamSource()); }

    // COM plumbing the tests never use: no further interfaces, and fixed reference counts because
    // each object lives on the stack.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override
    {
        if (ppv != nullptr) *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override
    {
        if (id == nullptr) return E_POINTER;
        *id = GUID_NULL;
        return S_OK;
    }

    // The version goes into the header text; DataSizeMax is added to the header's 24 bytes by
    // GetSizeMax, which gives 24 + 68 = 92 for this processor.
    int FormatVersion() override { return settingsVersion; }
    int DataSizeMax() override { return SettingsSizeMax(); }
    HRESULT WriteData(IStream* stream) override
    {
        // Both hooks hold the processor's lock across the whole image, so no parameter can change
        // in the middle of a write or a read.
        CritSecLock guard(Lock());
        return WriteSettings(stream);
    }
    HRESULT ReadData(IStream* stream) override
    {
        CritSecLock guard(Lock());
        // Passes the version read from the header, so slots are mapped by the version they were
        // saved under rather than the one this build writes.
        return ReadSettings(stream, StoredFormatVersion());
    }

    // Sets a parameter by its display value through the owner's source, the path the save hook
    // later reads from.
    void Set(DWORD slot, float display) { owner.ParamSource()->SetParam(slot, display); }
    float Value(DWORD slot)
    {
        // A sentinel that GetParam must overwrite; it shows up in a failed comparison if GetParam
        // left it alone.
        float value = -123.0f;
        EXPECT_EQ(S_OK, owner.ParamSource()->GetParam(slot, &value));
        return value;
    }

    FakeAutomationOwner owner;
};

// A persistence object with none of the hooks overridden.
class BareObject : public PersistStreamBase {
public:
    // With no hooks overridden, this object shows the base's defaults: a version-0 header and
    // nothing after it.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
};

// Little-endian UTF-16: each code unit is written as its low byte, then its high byte, as the
// stream holds header text.
std::vector<BYTE> Utf16(const std::u16string& text)
{
    std::vector<BYTE> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    return bytes;
}

// Appends the value as four little-endian bytes, lowest first.
void PutU32(std::vector<BYTE>& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// Copies the float's bit pattern into an integer so it can be written with PutU32 like any other
// word.
std::uint32_t FloatBits(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The header of version 0, a count and (slot, display value) pairs.
std::vector<BYTE> Image(std::uint32_t count, const std::vector<std::pair<std::uint32_t, float>>& pairs,
                        const std::u16string& header = u"00000000000 ")
{
    // Builds a settings image: the 24-byte header text, the count, then each pair as a slot word
    // and the float's bits; the count is written as given, so it may disagree with the number of
    // pairs.
    std::vector<BYTE> bytes = Utf16(header);
    PutU32(bytes, count);
    for (const auto& pair : pairs) {
        PutU32(bytes, pair.first);
        PutU32(bytes, FloatBits(pair.second));
    }
    return bytes;
}

// Compares every parameter slot with its expected display value; the spare slot is not covered and
// is checked separately.
void ExpectValues(SettingsObject& object, const float (&expected)[paramCount])
{
    for (DWORD slot = 0; slot < paramCount; ++slot) EXPECT_EQ(expected[slot], object.Value(slot)) << "slot " << slot;
}

// ---- Header text

TEST(WriteTextInt, WritesTwelveUtf16UnitsZeroPaddedWithATrailingSpace)
{
    struct Case {
        int value;
        std::u16string text;
    };
    // Every value takes 12 UTF-16 units, 24 bytes: a sign or a '0', ten digits, then a space, so
    // 123 is nine zeros before it and INT_MIN's sign takes the place of the leading zero.
    const Case cases[] = {
        {0, u"00000000000 "},       {123, u"00000000123 "},     {-1, u"-0000000001 "},
        {INT_MAX, u"02147483647 "}, {INT_MIN, u"-2147483648 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        MemoryStream stream;
        EXPECT_EQ(S_OK, WriteTextInt(&stream, c.value));
        EXPECT_EQ(Utf16(c.text), stream.Bytes());
    }
}

TEST(WriteTextInt, ReportsAFailedOrShortWrite)
{
    // A failing first write passes its own code on; a stream that accepts only 10 of the 24 bytes
    // reports no error itself, so the short write comes back as E_FAIL.
    FaultyStream failing;
    failing.FailAt(0, STG_E_MEDIUMFULL);
    EXPECT_EQ(STG_E_MEDIUMFULL, WriteTextInt(&failing, 0));

    FaultyStream full;
    full.ShortAt(10);
    EXPECT_EQ(E_FAIL, WriteTextInt(&full, 0));
}

TEST(ReadTextInt, ReadsSignedDecimalTextUpToOneTerminator)
{
    struct Case {
        const char* name;
        std::u16string text;
        int value;
        HRESULT hr;
        std::size_t consumed;  // bytes read from the stream
    };
    // Positions are in bytes, two per character, and include the terminator: "12\t9" stops after
    // the tab at 6 with the 9 unread, and a leading blank ends the text at once as 0 after 2
    // bytes.
    const Case cases[] = {
        {"version 0", u"00000000000 ", 0, S_OK, 24},
        {"version -1", u"-0000000001 ", -1, S_OK, 24},
        {"tab ends it", u"12\t9", 12, S_OK, 6},
        {"CR ends it", u"12\r", 12, S_OK, 6},
        {"LF ends it", u"12\n", 12, S_OK, 6},
        {"NUL ends it", std::u16string(u"12\0", 3), 12, S_OK, 6},
        {"a leading blank reads as 0", u" 5 ", 0, S_OK, 2},
        {"digits wrap at 32 bits", u"4294967297 ", 1, S_OK, 22},
        {"the most negative number", u"-2147483648 ", INT_MIN, S_OK, 24},
        {"2^31 without a sign", u"2147483648 ", INT_MIN, S_OK, 22},
        {"a letter after digits", u"00000000a00 ", 0, VFW_E_INVALID_FILE_FORMAT, 18},
        {"a letter first", u"x", 0, VFW_E_INVALID_FILE_FORMAT, 2},
        {"a sign alone at the end", u"-", 0, E_FAIL, 2},
        {"digits that run into the end", u"0000", 0, E_FAIL, 8},
        {"an empty stream", u"", 0, E_FAIL, 0},
    };
    // Digits build up in 32 bits and wrap: 4294967297 is 2^32 + 1 and reads as 1, and 2147483648
    // without a sign lands on INT_MIN.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream(Utf16(c.text));
        HRESULT hr = E_UNEXPECTED;
        EXPECT_EQ(c.value, ReadTextInt(&stream, &hr));
        // A letter fails with VFW_E_INVALID_FILE_FORMAT once it has been read (the ninth character
        // of "00000000a00 ", 18 bytes in), while running out of input before a terminator fails
        // with E_FAIL.
        EXPECT_EQ(c.hr, hr);
        EXPECT_EQ(c.consumed, stream.Position());
    }
}

TEST(ReadTextInt, AHalfCharacterAtTheEndEndsTheTextInsteadOfRepeatingTheLastOne)
{
    // The single trailing byte is half a character: the read treats it as the end of the text and
    // fails, rather than reading a third '2' from a stale buffer.
    std::vector<BYTE> bytes = Utf16(u"12");
    bytes.push_back('3');  // one byte of a third character
    MemoryStream stream(bytes);
    HRESULT hr = S_OK;
    EXPECT_EQ(0, ReadTextInt(&stream, &hr));
    EXPECT_EQ(E_FAIL, hr);
}

TEST(ReadTextInt, PassesOnTheFailureOfARead)
{
    FaultyStream stream(Utf16(u"00000000000 "));
    // The failure comes at byte 4, inside the third character; its code becomes the result and the
    // value is 0.
    stream.FailAt(4, STG_E_MEDIUMFULL);
    HRESULT hr = S_OK;
    EXPECT_EQ(0, ReadTextInt(&stream, &hr));
    EXPECT_EQ(STG_E_MEDIUMFULL, hr);
}

// ---- The base

TEST(PersistStreamBase, WithoutHooksItSavesOnlyTheHeaderAndSizesItAt24Bytes)
{
    BareObject object;
    MemoryStream stream;
    // Without hooks a save writes only the version-0 header, and GetSizeMax replaces the all-ones
    // start value with the header's 24 bytes.
    EXPECT_EQ(S_OK, object.Save(&stream, TRUE));
    EXPECT_EQ(Utf16(u"00000000000 "), stream.Bytes());

    ULARGE_INTEGER size;
    size.QuadPart = 0xFFFFFFFFFFFFFFFFull;
    EXPECT_EQ(S_OK, object.GetSizeMax(&size));
    EXPECT_EQ(24u, size.QuadPart);
}

TEST(PersistStreamBase, NullArgumentsAreRefused)
{
    BareObject object;
    // Each null pointer is refused with E_POINTER, and a fresh object starts out not dirty.
    EXPECT_EQ(E_POINTER, object.Load(nullptr));
    EXPECT_EQ(E_POINTER, object.Save(nullptr, TRUE));
    EXPECT_EQ(E_POINTER, object.GetSizeMax(nullptr));
    EXPECT_EQ(S_FALSE, object.IsDirty());
}

TEST(PersistStreamBase, OnlyASaveChangesTheDirtyFlag)
{
    SettingsObject object;
    EXPECT_EQ(S_FALSE, object.IsDirty()) << "fresh";

    object.Set(paramGainL, 3.0f);
    EXPECT_EQ(S_FALSE, object.IsDirty()) << "after a parameter change";

    MemoryStream first;
    // A save with FALSE marks the object dirty, a parameter change or a load leaves the flag as it
    // was, and only a save with TRUE clears it.
    ASSERT_EQ(S_OK, object.Save(&first, FALSE));
    EXPECT_EQ(S_OK, object.IsDirty()) << "after a save that keeps it dirty";

    first.Rewind();
    ASSERT_EQ(S_OK, object.Load(&first));
    EXPECT_EQ(S_OK, object.IsDirty()) << "a load leaves it as it was";

    MemoryStream second;
    ASSERT_EQ(S_OK, object.Save(&second, TRUE));
    EXPECT_EQ(S_FALSE, object.IsDirty()) << "after a save that clears it";
}

TEST(PersistStreamBase, AFailedSaveLeavesTheDirtyFlagAlone)
{
    struct Case {
        const char* name;
        std::size_t at;
        bool shortWrite;  // short instead of failing
        HRESULT expected;
    };
    const Case cases[] = {
        {"header write fails", 0, false, STG_E_MEDIUMFULL},
        {"count write fails", 24, false, E_FAIL},
        {"third pair cut short", 46, true, E_FAIL},
    };
    // Byte 24 is the count, just after the header; 46 = 24 + 4 + 2 pairs × 8 + 2 falls inside the
    // third pair's slot word. Only a header failure passes its own code on; later ones come back
    // as E_FAIL.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsObject object;
        MemoryStream earlier;
        // The earlier save with FALSE leaves the object dirty, so each case can show that a failed
        // save with TRUE keeps it dirty.
        ASSERT_EQ(S_OK, object.Save(&earlier, FALSE));  // dirty now

        FaultyStream stream;
        if (c.shortWrite) stream.ShortAt(c.at);
        else stream.FailAt(c.at, STG_E_MEDIUMFULL);
        EXPECT_EQ(c.expected, object.Save(&stream, TRUE));
        EXPECT_EQ(S_OK, object.IsDirty());
        // The stream keeps exactly the bytes written before the failure point, so a cut-short save
        // leaves a partial image behind.
        EXPECT_EQ(c.at, stream.Bytes().size()) << "the stream keeps what was written before the failure";
    }
}

// ---- The image of the processor's settings

// The bytes of a fresh object's settings in every format version there has been: the
// one place where the stream's sizes and slots are written out. The version this build
// writes is saved exactly so; every version loads into the table's own rows, so that a
// project saved by any earlier build keeps its settings.
struct GoldenStream {
    // The format version that these bytes were written under.
    int version;
    std::vector<BYTE> bytes;
};

std::vector<GoldenStream> GoldenStreams()
{
    // Each version's bytes are the 24-byte header, the count and eight 8-byte pairs: 24 + 4 + 64 =
    // 92, of which the 68 after the header are what SettingsSizeMax gives.
    std::vector<BYTE> version0 = Utf16(u"00000000000 ");
    const BYTE data0[] = {
        0x08, 0x00, 0x00, 0x00,                          // count 8
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // Enabled 0.0
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x41,  // GainR 10.0 = 0x41200000
        0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x41,  // GainL 10.0
        0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x42,  // PanR 40.0 = 0x42200000
        0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x41,  // PanL 10.0
        0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,  // XGain 1.0 = 0x3F800000
        0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,  // XPan 1.0
        0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xFF,  // spare slot: NaN 0xFFC00000
    };
    version0.insert(version0.end(), data0, data0 + sizeof(data0));
    EXPECT_EQ(92u, version0.size());
    EXPECT_EQ(68, SettingsObject().SettingsSizeMax());
    // The list runs from oldest to newest, so its last entry must be the version this build
    // writes; here that is only version 0.
    return {{0, version0}};
}

TEST(SettingsStream, AFreshObjectSavesTheGoldenBytesOfItsVersionAndLoadsThoseOfEveryVersion)
{
    const std::vector<GoldenStream> golden = GoldenStreams();
    // The check stops the test if the newest golden stream is not this build's version, because
    // the save below is compared with it.
    ASSERT_EQ(settingsVersion, golden.back().version) << "the newest golden stream is the one this build writes";

    SettingsObject object;
    MemoryStream stream;
    // A fresh object's save matches the newest golden bytes exactly, and GetSizeMax gives that
    // same length, since every slot is written.
    EXPECT_EQ(S_OK, object.Save(&stream, TRUE));
    EXPECT_EQ(golden.back().bytes, stream.Bytes());
    ULARGE_INTEGER size;
    size.QuadPart = 0;
    EXPECT_EQ(S_OK, object.GetSizeMax(&size));
    EXPECT_EQ(golden.back().bytes.size(), size.QuadPart);

    for (const GoldenStream& stream : golden) {
        SCOPED_TRACE(stream.version);
        // Another object, moved away from the defaults, comes back to them.
        SettingsObject target;
        // Every table parameter is moved to 0 first, so a load that changed nothing would fail the
        // checks against the neutral values.
        for (DWORD index = 0; index < paramCount; ++index) target.Set(index, 0.0f);
        MemoryStream saved(stream.bytes);
        EXPECT_EQ(S_OK, target.Load(&saved));
        EXPECT_EQ(stream.version, target.StoredFormatVersion());
        // The load reads the whole image and nothing past it.
        EXPECT_EQ(stream.bytes.size(), saved.Position());
        for (DWORD index = 0; index < paramCount; ++index) {
            EXPECT_EQ(ParamTableRow(index).info.mpdNeutralValue, target.Value(index)) << "row " << index;
        }
        // The spare slot loads as NaN, which never compares equal, so it is checked with isnan
        // rather than EXPECT_EQ.
        EXPECT_TRUE(std::isnan(target.Value(paramSpare)));
    }
}

// Each version's slots reach the table's rows; numbers past them reach none, and a
// version this build does not know is read as the one it writes.
TEST(SettingsStream, SlotsOfEveryVersionMapToTheTablesRows)
{
    const struct {
        int version;
        std::uint32_t slot;
        DWORD param;
    } cases[] = {
        {0, 0, paramBypass}, {0, 4, paramPanL},     {0, 6, paramXPan},
        {0, 7, paramSpare},  {0, 8, noSlotParam},   {0, 0xFFFFFFFF, noSlotParam},
        {-1, 1, paramGainR}, {1000, 7, paramSpare},
    };
    // Slot 8 is one past version 0's eight slots, so it and 0xFFFFFFFF map to noSlotParam; version
    // -1 maps its slots like version 0.
    for (const auto& c : cases) EXPECT_EQ(c.param, SlotParam(c.version, c.slot)) << c.version << ", " << c.slot;
}

TEST(SettingsStream, LoadingASavedImageGivesAnotherObjectTheSameValues)
{
    SettingsObject source;
    // Four values are moved away from their defaults and the rest are kept, so the target must end
    // up with both.
    source.Set(paramBypass, 1.0f);
    source.Set(paramGainL, 5.0f);
    source.Set(paramPanR, 25.0f);
    source.Set(paramXPan, 0.0f);
    MemoryStream stream;
    ASSERT_EQ(S_OK, source.Save(&stream, TRUE));

    SettingsObject target;
    stream.Rewind();
    EXPECT_EQ(S_OK, target.Load(&stream));
    ExpectValues(target, {1.0f, 10.0f, 5.0f, 25.0f, 10.0f, 1.0f, 0.0f});
    EXPECT_TRUE(std::isnan(target.Value(paramSpare)));
    // A load does not make the target dirty, and it reads exactly the saved bytes.
    EXPECT_EQ(S_FALSE, target.IsDirty());
    EXPECT_EQ(stream.Bytes().size(), stream.Position());
}

TEST(SettingsStream, TheLargestFiniteValuesSaveAndLoadBackAsThemselves)
{
    // PanR's display is 50 times its internal value; at the float limit that must not
    // turn into an infinity, which a later Load would refuse.
    const float largest = std::numeric_limits<float>::max();
    SettingsObject source;
    source.Set(paramPanR, largest);
    source.Set(paramPanL, -largest);
    MemoryStream stream;
    ASSERT_EQ(S_OK, source.Save(&stream, TRUE));

    SettingsObject target;
    stream.Rewind();
    // Both ends of the float range come back unchanged, so neither the save nor the load
    // overflowed to an infinity.
    EXPECT_EQ(S_OK, target.Load(&stream));
    EXPECT_EQ(largest, target.Value(paramPanR));
    EXPECT_EQ(-largest, target.Value(paramPanL));
}

TEST(SettingsStream, LoadAppliesThePairsItFindsInTheirOrder)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<BYTE> image;
        HRESULT expected;
        float values[paramCount];
    };
    // The fresh object's values are {0, 10, 10, 40, 10, 1, 1}; pairs apply one by one in stream
    // order, a failing pair keeps those before it, a NaN or infinity fails only for a table
    // parameter, and a slot past the table is skipped before its value is looked at.
    const Case cases[] = {
        {"count 0 changes nothing", Image(0, {}), S_OK, {0.0f, 10.0f, 10.0f, 40.0f, 10.0f, 1.0f, 1.0f}},
        {"three pairs change just their slots",
         Image(3, {{4, 20.0f}, {1, 3.0f}, {2, 7.0f}}),
         S_OK,
         {0.0f, 3.0f, 7.0f, 40.0f, 20.0f, 1.0f, 1.0f}},
        {"a later pair for the same slot wins",
         Image(2, {{4, 20.0f}, {4, 25.0f}}),
         S_OK,
         {0.0f, 10.0f, 10.0f, 40.0f, 25.0f, 1.0f, 1.0f}},
        {"a slot past the table is skipped",
         Image(2, {{9, 5.0f}, {1, 3.0f}}),
         S_OK,
         {0.0f, 3.0f, 10.0f, 40.0f, 10.0f, 1.0f, 1.0f}},
        {"a header of version -1 loads",
         Image(1, {{2, 4.0f}}, u"-0000000001 "),
         S_OK,
         {0.0f, 10.0f, 4.0f, 40.0f, 10.0f, 1.0f, 1.0f}},
        {"a letter in the header fails before any change",
         Image(1, {{2, 4.0f}}, u"0000000000x "),
         VFW_E_INVALID_FILE_FORMAT,
         {0.0f, 10.0f, 10.0f, 40.0f, 10.0f, 1.0f, 1.0f}},
        {"a header cut short fails before any change",
         Utf16(u"0000"),
         E_FAIL,
         {0.0f, 10.0f, 10.0f, 40.0f, 10.0f, 1.0f, 1.0f}},
        {"a missing count fails before any change",
         Utf16(u"00000000000 "),
         E_FAIL,
         {0.0f, 10.0f, 10.0f, 40.0f, 10.0f, 1.0f, 1.0f}},
        {"a NaN for a parameter fails, keeping the pairs before it",
         Image(3, {{4, 20.0f}, {2, nan}, {1, 3.0f}}),
         E_FAIL,
         {0.0f, 10.0f, 10.0f, 40.0f, 20.0f, 1.0f, 1.0f}},
        {"an infinity for the bypass switch fails",
         Image(1, {{0, infinity}}),
         E_FAIL,
         {0.0f, 10.0f, 10.0f, 40.0f, 10.0f, 1.0f, 1.0f}},
        {"a negative infinity for the last parameter fails",
         Image(2, {{1, 3.0f}, {paramCount - 1, -infinity}}),
         E_FAIL,
         {0.0f, 3.0f, 10.0f, 40.0f, 10.0f, 1.0f, 1.0f}},
        {"the spare slot's NaN loads like any pair",
         Image(2, {{paramSpare, nan}, {1, 3.0f}}),
         S_OK,
         {0.0f, 3.0f, 10.0f, 40.0f, 10.0f, 1.0f, 1.0f}},
        {"an infinity in the spare slot loads too",
         Image(2, {{paramSpare, infinity}, {1, 3.0f}}),
         S_OK,
         {0.0f, 3.0f, 10.0f, 40.0f, 10.0f, 1.0f, 1.0f}},
        {"a NaN for a slot past the table is skipped",
         Image(2, {{paramSlotCount, nan}, {1, 3.0f}}),
         S_OK,
         {0.0f, 3.0f, 10.0f, 40.0f, 10.0f, 1.0f, 1.0f}},
    };
    // Each case loads into a fresh object, so any slot the image did not reach shows its default.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsObject object;
        MemoryStream stream(c.image);
        EXPECT_EQ(c.expected, object.Load(&stream));
        ExpectValues(object, c.values);
    }
}

TEST(SettingsStream, AStreamCutInsideTheFifthPairKeepsTheFirstFourAndFails)
{
    std::vector<BYTE> image = Image(
        8, {{0, 1.0f}, {1, 2.0f}, {2, 3.0f}, {3, 4.0f}, {4, 5.0f}, {5, 0.0f}, {6, 0.0f}, {7, 0.0f}}, u"00000000042 ");
    // 24 + 4 + 4 × 8 + 6 keeps the header, the count, four whole pairs, the fifth pair's 4-byte
    // slot and 2 of its value's 4 bytes.
    image.resize(24 + 4 + 4 * 8 + 6);  // the fifth index and half its value
    SettingsObject object;
    MemoryStream stream(image);

    // The first four pairs are applied and the fifth is not; the header version is kept even
    // though the load fails.
    EXPECT_EQ(E_FAIL, object.Load(&stream));
    ExpectValues(object, {1.0f, 2.0f, 3.0f, 4.0f, 10.0f, 1.0f, 1.0f});
    EXPECT_EQ(42, object.StoredFormatVersion()) << "the header was read before the data failed";
}

TEST(SettingsStream, AFailedReadOfThePairsEndsTheLoad)
{
    SettingsObject object;
    FaultyStream stream(Image(2, {{1, 3.0f}, {2, 7.0f}}));
    stream.FailAt(24 + 4 + 8 + 4, STG_E_MEDIUMFULL);  // the second pair's index
    // A failed read of a pair comes back as E_FAIL rather than the stream's own code, and the
    // first pair is already applied.
    EXPECT_EQ(E_FAIL, object.Load(&stream));
    ExpectValues(object, {0.0f, 3.0f, 10.0f, 40.0f, 10.0f, 1.0f, 1.0f});
}

TEST(SettingsStream, WithoutAParameterSourceZerosAreWrittenAndReadPairsIgnored)
{
    SettingsObject object;
    // With no parameter source, Save still writes eight pairs, each slot with 0.0, and Load
    // accepts the image even though nothing can take its values.
    object.SetParamSource(nullptr);
    MemoryStream stream;
    ASSERT_EQ(S_OK, object.Save(&stream, TRUE));
    std::vector<std::pair<std::uint32_t, float>> zeros;
    for (std::uint32_t slot = 0; slot < 8; ++slot) zeros.emplace_back(slot, 0.0f);
    EXPECT_EQ(Image(8, zeros), stream.Bytes());

    stream.Rewind();
    EXPECT_EQ(S_OK, object.Load(&stream));
}

}  // namespace
