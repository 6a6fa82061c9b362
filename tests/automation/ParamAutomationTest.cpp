// The automation object: its identity through the owner, the host-facing
// interfaces with their argument checks and slot order, the panel's edits and
// their forwarding, and the change points and evaluation for rendering.
#include "automation/ParamAutomation.h"

#include "support/ComTesting.h"
#include "support/FakeAutomationOwner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace corvane;

namespace {

// The index AddEnvelope and FlushEnvelope take for every parameter at once; the test below shows
// it does not reach the spare slot.
constexpr DWORD allParams = 0xFFFFFFFF;
// REFERENCE_TIME counts 100 ns units, so this is one second; at the default 44,100 Hz it converts
// to frame 44100.
constexpr REFERENCE_TIME second = 10000000;
// The widest possible flush range, which covers every stored segment whatever its times.
constexpr REFERENCE_TIME earliest = std::numeric_limits<REFERENCE_TIME>::min();
constexpr REFERENCE_TIME latest = std::numeric_limits<REFERENCE_TIME>::max();

// The last field is the segment's flags, left at 0 in every test.
MP_ENVELOPE_SEGMENT Linear(REFERENCE_TIME start, REFERENCE_TIME end, float from, float to)
{
    return MP_ENVELOPE_SEGMENT{start, end, from, to, MP_CURVE_LINEAR, 0};
}

// Copies exactly count units, embedded NULs included, so multi-part texts such as "GainR\0%\0\0"
// are compared whole; the caller must know the length.
std::u16string Units(const WCHAR* text, std::size_t count)
{
    std::u16string out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<char16_t>(text[i]));
    return out;
}

// The host's side of the panel callbacks: records each call and can act while
// inside one. Counts references without deleting itself.
class FakeHostCallback : public IParamUiCallback {
public:
    // The null check comes first, then the out pointer is cleared, so a refused interface leaves
    // *ppv null.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (!SameGuid(riid, IID_IUnknown) && !SameGuid(riid, IID_IParamUiCallback)) return E_NOINTERFACE;
        *ppv = static_cast<IParamUiCallback*>(this);
        AddRef();
        return S_OK;
    }
    // The object lives on the stack, so reaching 0 deletes nothing; tests read references to see
    // how many the automation still holds.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }

    HRESULT STDMETHODCALLTYPE OnCaptureBegin(DWORD* indices, DWORD count) override
    {
        return Record("begin", indices, count, nullptr);
    }
    HRESULT STDMETHODCALLTYPE OnValuesChanged(DWORD* indices, DWORD count, float* values) override
    {
        return Record("values", indices, count, values);
    }
    HRESULT STDMETHODCALLTYPE OnCaptureEnd(DWORD* indices, DWORD count) override
    {
        return Record("end", indices, count, nullptr);
    }

    LONG references = 0;
    // Returned from every callback, which lets tests see whether the automation passes the host's
    // answer back.
    HRESULT result = S_OK;
    std::vector<std::string> calls;
    // The pointers from the last call are kept, so tests can check that the automation forwards
    // the caller's own arrays.
    DWORD* lastIndices = nullptr;
    DWORD lastCount = 0;
    float* lastValues = nullptr;
    std::function<void()> during;  // runs inside every call

private:
    // The call is recorded before during runs, and result is returned only after it, so during can
    // observe and act in the middle of the forwarded call.
    HRESULT Record(const char* call, DWORD* indices, DWORD count, float* values)
    {
        calls.push_back(call);
        lastIndices = indices;
        lastCount = count;
        lastValues = values;
        if (during) during();
        return result;
    }
};

// Each test gets a fresh owner, which creates the automation. automation() asks the owner every
// time rather than caching a pointer.
class ParamAutomationTest : public ::testing::Test {
protected:
    ParamAutomation* automation() { return owner.ParamSource(); }

    float Display(DWORD index)
    {
        // Starts at -1 so that a GetParam that writes nothing shows up in the value as well as in
        // the status.
        float value = -1.0f;
        EXPECT_EQ(S_OK, automation()->GetParam(index, &value));
        return value;
    }

    int Segments(DWORD index) { return automation()->Envelope(index)->SegmentCount(); }

    FakeAutomationOwner owner;
};

// ---- Creation and identity

TEST(CreateParamAutomation, RefusesANullOutOrOwner)
{
    // A fake callback is enough for the owner pointer; its reference count shows whether creation
    // counts on the owner.
    FakeHostCallback someOwner;
    EXPECT_EQ(E_POINTER, CreateParamAutomation(nullptr, &someOwner));

    // out is preset to a junk non-null value, so the check below proves that a refused null owner
    // still clears it to nullptr.
    ParamAutomation* out = reinterpret_cast<ParamAutomation*>(&someOwner);
    EXPECT_EQ(E_POINTER, CreateParamAutomation(&out, nullptr));
    EXPECT_EQ(nullptr, out);
}

TEST(CreateParamAutomation, ReturnsAnObjectWithOneReferenceAndTheDefaultRate)
{
    FakeHostCallback someOwner;
    ParamAutomation* automation = nullptr;
    ASSERT_EQ(S_OK, CreateParamAutomation(&automation, &someOwner));
    ASSERT_NE(nullptr, automation);
    EXPECT_EQ(1u, RefCount(static_cast<IMediaParams*>(automation)));
    EXPECT_EQ(44100, automation->SampleRate());
    // The automation must not count on its owner, or the two would keep each other alive.
    EXPECT_EQ(0, someOwner.references) << "the owner is not counted";
    EXPECT_EQ(0u, automation->Release());
}

TEST(CreateParamAutomation, DestructionReleasesTheHostCallback)
{
    FakeHostCallback someOwner, host;
    ParamAutomation* automation = nullptr;
    ASSERT_EQ(S_OK, CreateParamAutomation(&automation, &someOwner));
    // Holding the callback takes one reference, and releasing the last reference on the automation
    // gives it back.
    automation->SetParamUiCallback(&host);
    EXPECT_EQ(1, host.references);
    automation->Release();
    EXPECT_EQ(0, host.references);
}

TEST_F(ParamAutomationTest, EveryInterfaceAnswersIUnknownWithTheOwnersIdentity)
{
    // Each of the four interfaces is asked for IUnknown. Every query is sent to the owner and
    // returns the owner's address, so all of them share one COM identity; the owner counts 4
    // queries.
    IUnknown* interfaces[] = {
        static_cast<IMediaParams*>(automation()),
        static_cast<IMediaParamInfo*>(automation()),
        static_cast<ISetParamUiCallback*>(automation()),
        static_cast<IParamUiCallback*>(automation()),
    };
    for (IUnknown* object : interfaces) {
        IUnknown* identity = QueryAs<IUnknown>(object, IID_IUnknown);
        EXPECT_EQ(static_cast<IUnknown*>(&owner), identity);
        if (identity != nullptr) identity->Release();
    }
    EXPECT_EQ(4, owner.Queries());
}

TEST_F(ParamAutomationTest, QueriesGoThroughTheOwnerToTheOtherInterfaces)
{
    IMediaParams* params = automation();
    // The query returns the automation's own IMediaParamInfo, but the AddRef lands on the
    // automation, lifting it from 1 to 2.
    IMediaParamInfo* info = QueryAs<IMediaParamInfo>(params, IID_IMediaParamInfo);
    EXPECT_EQ(static_cast<IMediaParamInfo*>(automation()), info);
    EXPECT_EQ(2u, RefCount(params)) << "the query counted on the automation object";
    info->Release();
    CheckInterface(params, IID_IPersist, false);
    // Both the IMediaParamInfo query and the IPersist query reached the owner.
    EXPECT_EQ(2, owner.Queries());
}

TEST_F(ParamAutomationTest, QueryWithANullOutIsRefusedWithoutAskingTheOwner)
{
    // A null out pointer is refused before the call is passed on, so the owner sees no query.
    EXPECT_EQ(E_POINTER, automation()->QueryInterface(IID_IMediaParams, nullptr));
    EXPECT_EQ(0, owner.Queries());
}

// The owner's own reference is not counted on it; every reference beyond that one
// keeps the owner alive, so no interface handed out can outlive it.
TEST_F(ParamAutomationTest, ReferencesBeyondTheOwnersHoldTheOwnerOnce)
{
    // The count goes 1→2 and takes one owner reference. The step to 3 adds none, because the owner
    // is held once whatever the count. Coming back down, 2 keeps it, and back at 1 the owner
    // reference is dropped.
    IMediaParams* params = automation();
    EXPECT_EQ(2u, params->AddRef());
    EXPECT_EQ(1, owner.References());
    EXPECT_EQ(3u, static_cast<IParamUiCallback*>(automation())->AddRef());
    EXPECT_EQ(1, owner.References());
    EXPECT_EQ(2u, static_cast<ISetParamUiCallback*>(automation())->Release());
    EXPECT_EQ(1, owner.References());
    EXPECT_EQ(1u, params->Release());
    EXPECT_EQ(0, owner.References());
}

// ---- Argument checks, in the order they are made

TEST_F(ParamAutomationTest, EachCallChecksItsArgumentsInOrder)
{
    MP_DATA value = 0;
    MP_ENVELOPE_SEGMENT segment = Linear(0, second, 0.0f, 20.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // A finite segment followed by one with a value that is not a finite number.
    MP_ENVELOPE_SEGMENT nanStart[2] = {segment, Linear(second, 2 * second, nan, 20.0f)};
    // The second segment's end value is negative infinity, sent to every parameter at once.
    MP_ENVELOPE_SEGMENT infiniteEnd[2] = {segment, Linear(second, 2 * second, 0.0f, -infinity)};
    MP_PARAMINFO info;
    WCHAR* text = nullptr;
    GUID format = GUID_NULL;
    struct Case {
        const char* name;
        std::function<HRESULT(ParamAutomation*)> call;
        HRESULT expected;
    };
    // The order of the checks is what is tested. The index is checked before null pointers and
    // before segment values, except in GetSupportedTimeFormat, where a null out is refused before
    // index 1. NaN and infinity pass in the spare slot. An empty AddEnvelope and an empty flush
    // span succeed.
    const Case cases[] = {
        {"GetParam index past the slots", [&](ParamAutomation* a) { return a->GetParam(paramSlotCount, &value); },
         E_INVALIDARG},
        {"GetParam index before null", [&](ParamAutomation* a) { return a->GetParam(paramSlotCount, nullptr); },
         E_INVALIDARG},
        {"GetParam null value", [&](ParamAutomation* a) { return a->GetParam(0, nullptr); }, E_POINTER},
        {"SetParam index past the slots", [&](ParamAutomation* a) { return a->SetParam(paramSlotCount, 1.0f); },
         E_INVALIDARG},
        {"SetParam NaN", [&](ParamAutomation* a) { return a->SetParam(paramGainL, nan); }, E_INVALIDARG},
        {"SetParam infinity", [&](ParamAutomation* a) { return a->SetParam(paramBypass, infinity); }, E_INVALIDARG},
        {"SetParam negative infinity", [&](ParamAutomation* a) { return a->SetParam(paramXPan, -infinity); },
         E_INVALIDARG},
        {"SetParam NaN in the spare slot", [&](ParamAutomation* a) { return a->SetParam(paramSpare, nan); }, S_OK},
        {"SetParam infinity in the spare slot", [&](ParamAutomation* a) { return a->SetParam(paramSpare, infinity); },
         S_OK},
        {"AddEnvelope spare", [&](ParamAutomation* a) { return a->AddEnvelope(paramSpare, 1, &segment); },
         E_INVALIDARG},
        {"AddEnvelope index before count", [&](ParamAutomation* a) { return a->AddEnvelope(paramSpare, 0, nullptr); },
         E_INVALIDARG},
        {"AddEnvelope no segments", [&](ParamAutomation* a) { return a->AddEnvelope(2, 0, nullptr); }, S_OK},
        {"AddEnvelope null segments", [&](ParamAutomation* a) { return a->AddEnvelope(2, 1, nullptr); }, E_POINTER},
        {"AddEnvelope NaN start value", [&](ParamAutomation* a) { return a->AddEnvelope(2, 2, nanStart); },
         E_INVALIDARG},
        {"AddEnvelope infinite end value on all",
         [&](ParamAutomation* a) { return a->AddEnvelope(allParams, 2, infiniteEnd); }, E_INVALIDARG},
        {"AddEnvelope index before values", [&](ParamAutomation* a) { return a->AddEnvelope(paramSpare, 2, nanStart); },
         E_INVALIDARG},
        {"FlushEnvelope spare", [&](ParamAutomation* a) { return a->FlushEnvelope(paramSpare, 0, 1); }, E_INVALIDARG},
        {"FlushEnvelope start after end", [&](ParamAutomation* a) { return a->FlushEnvelope(1, 101, 100); },
         E_INVALIDARG},
        {"FlushEnvelope start equal to end", [&](ParamAutomation* a) { return a->FlushEnvelope(1, 100, 100); }, S_OK},
        {"SetTimeFormat samples", [&](ParamAutomation* a) { return a->SetTimeFormat(GUID_TIME_SAMPLES, 0); },
         E_INVALIDARG},
        {"SetTimeFormat music", [&](ParamAutomation* a) { return a->SetTimeFormat(GUID_TIME_MUSIC, 0); }, E_INVALIDARG},
        {"SetTimeFormat reference", [&](ParamAutomation* a) { return a->SetTimeFormat(GUID_TIME_REFERENCE, 7); }, S_OK},
        {"GetParamCount null", [&](ParamAutomation* a) { return a->GetParamCount(nullptr); }, E_POINTER},
        {"GetParamInfo spare", [&](ParamAutomation* a) { return a->GetParamInfo(paramSpare, &info); }, E_INVALIDARG},
        {"GetParamInfo index before null", [&](ParamAutomation* a) { return a->GetParamInfo(paramSpare, nullptr); },
         E_INVALIDARG},
        {"GetParamInfo null", [&](ParamAutomation* a) { return a->GetParamInfo(0, nullptr); }, E_POINTER},
        {"GetParamText spare", [&](ParamAutomation* a) { return a->GetParamText(paramSpare, &text); }, E_INVALIDARG},
        {"GetParamText index before null", [&](ParamAutomation* a) { return a->GetParamText(paramSpare, nullptr); },
         E_INVALIDARG},
        {"GetParamText null", [&](ParamAutomation* a) { return a->GetParamText(0, nullptr); }, E_POINTER},
        {"GetNumTimeFormats null", [&](ParamAutomation* a) { return a->GetNumTimeFormats(nullptr); }, E_POINTER},
        {"GetSupportedTimeFormat index 1", [&](ParamAutomation* a) { return a->GetSupportedTimeFormat(1, &format); },
         E_INVALIDARG},
        {"GetSupportedTimeFormat null before index",
         [&](ParamAutomation* a) { return a->GetSupportedTimeFormat(1, nullptr); }, E_POINTER},
        {"GetCurrentTimeFormat null", [&](ParamAutomation* a) { return a->GetCurrentTimeFormat(nullptr, nullptr); },
         E_POINTER},
    };
    // Every case runs on the same automation, so a refused call that still changed something shows
    // up in the checks that follow.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, c.call(automation()));
    }
    // Nothing refused stuck. The defaults still hold: GainR and GainL at 10, Bypass 0, XPan 1.
    // GainL's internal value 1 is display 10 scaled from 0..20 to 0..2.
    for (DWORD i = 0; i < paramSlotCount; ++i) EXPECT_EQ(0, Segments(i)) << "a refused call changed envelope " << i;
    EXPECT_EQ(10.0f, Display(paramGainR));
    EXPECT_EQ(10.0f, Display(paramGainL));
    EXPECT_EQ(0.0f, Display(paramBypass));
    EXPECT_EQ(1.0f, Display(paramXPan));
    EXPECT_EQ(1.0f, automation()->Envelope(paramGainL)->CurrentValue());
}

// ---- IMediaParams

TEST_F(ParamAutomationTest, TheSpareSlotTakesValuesButAlwaysReadsAsNaN)
{
    EXPECT_EQ(S_OK, automation()->SetParam(paramSpare, 3.0f));
    // The value was taken with S_OK, yet reading back gives NaN, not 3.
    EXPECT_TRUE(std::isnan(Display(paramSpare)));
}

TEST_F(ParamAutomationTest, SetParamHasNoRangeCheck)
{
    // 30 is outside the display range 0..20 but is stored. Internally it is 30 × 2 / 20 = 3.
    EXPECT_EQ(S_OK, automation()->SetParam(paramGainR, 30.0f));
    EXPECT_EQ(30.0f, Display(paramGainR));
    EXPECT_EQ(3.0f, automation()->Envelope(paramGainR)->CurrentValue());  // 30 of 0..20 over 0..2
}

TEST_F(ParamAutomationTest, AnEnvelopeForAllParametersReachesEveryParameterButNotTheSpare)
{
    // With allParams, each of the paramCount parameters gets both segments and the spare slot gets
    // none.
    MP_ENVELOPE_SEGMENT segments[2] = {Linear(0, second, 0.0f, 1.0f), Linear(second, 2 * second, 1.0f, 0.0f)};
    EXPECT_EQ(S_OK, automation()->AddEnvelope(allParams, 2, segments));
    for (DWORD i = 0; i < paramCount; ++i) EXPECT_EQ(2, Segments(i)) << "parameter " << i;
    EXPECT_EQ(0, Segments(paramSpare));
}

TEST_F(ParamAutomationTest, FlushEnvelopeOverAnInstantRemovesOnlySegmentsAroundItStrictly)
{
    // Only 50..150 has 100 strictly inside it. 0..100 ends at 100 and 100..200 starts there, so a
    // flush from 100 to 100 keeps both.
    MP_ENVELOPE_SEGMENT segments[3] = {Linear(0, 100, 0, 1), Linear(100, 200, 1, 2), Linear(50, 150, 3, 4)};
    ASSERT_EQ(S_OK, automation()->AddEnvelope(paramGainL, 3, segments));
    EXPECT_EQ(S_OK, automation()->FlushEnvelope(paramGainL, 100, 100));
    EXPECT_EQ(2, Segments(paramGainL)) << "the two that only touch 100 stay";

    ASSERT_EQ(S_OK, automation()->AddEnvelope(allParams, 3, segments));
    EXPECT_EQ(S_OK, automation()->FlushEnvelope(allParams, earliest, latest));
    for (DWORD i = 0; i < paramCount; ++i) EXPECT_EQ(0, Segments(i)) << "parameter " << i;
}

// ---- IMediaParamInfo

TEST_F(ParamAutomationTest, DescribesTheTablesParametersInReferenceTime)
{
    DWORD count = 0;
    EXPECT_EQ(S_OK, automation()->GetParamCount(&count));
    EXPECT_EQ(paramCount, count);
    EXPECT_EQ(S_OK, automation()->GetNumTimeFormats(&count));
    EXPECT_EQ(1u, count);

    GUID format = GUID_NULL;
    EXPECT_EQ(S_OK, automation()->GetSupportedTimeFormat(0, &format));
    EXPECT_TRUE(SameGuid(GUID_TIME_REFERENCE, format));

    format = GUID_NULL;
    // A sentinel, so the check below can show that GetCurrentTimeFormat leaves the time data
    // alone; a null pointer for it is accepted too.
    MP_TIMEDATA data = 0xDEADBEEF;
    EXPECT_EQ(S_OK, automation()->GetCurrentTimeFormat(&format, &data));
    EXPECT_TRUE(SameGuid(GUID_TIME_REFERENCE, format));
    EXPECT_EQ(0xDEADBEEFu, data) << "the time data is not written";
    EXPECT_EQ(S_OK, automation()->GetCurrentTimeFormat(&format, nullptr));
}

TEST_F(ParamAutomationTest, GetParamInfoCopiesTheTableRow)
{
    MP_PARAMINFO info;
    // PanR's table row: range 0..50, neutral 40, a one-character unit "%", and the label "PanR"
    // with its NUL. mopCaps must match the table exactly.
    ASSERT_EQ(S_OK, automation()->GetParamInfo(paramPanR, &info));
    EXPECT_EQ(MPT_FLOAT, info.mpType);
    EXPECT_EQ(0x0Fu, info.mopCaps);
    EXPECT_EQ(0.0f, info.mpdMinValue);
    EXPECT_EQ(50.0f, info.mpdMaxValue);
    EXPECT_EQ(40.0f, info.mpdNeutralValue);
    EXPECT_EQ(u"%", Units(info.szUnitText, 2).substr(0, 1));
    EXPECT_EQ(0, info.szUnitText[1]);
    EXPECT_EQ(std::u16string(u"PanR\0", 5), Units(info.szLabel, 5));
}

TEST_F(ParamAutomationTest, GetParamTextListsLabelUnitAndAClosingNul)
{
    struct Case {
        DWORD index;
        std::u16string text;  // every NUL included
    };
    // Each text is label, NUL, unit, NUL, closing NUL. A parameter with no unit gets two NULs in a
    // row, as with "XPan\0\0\0" (7 units).
    const Case cases[] = {
        {paramBypass, std::u16string(u"Enabled\0\0\0", 10)}, {paramGainR, std::u16string(u"GainR\0%\0\0", 9)},
        {paramGainL, std::u16string(u"GainL\0%\0\0", 9)},    {paramPanR, std::u16string(u"PanR\0%\0\0", 8)},
        {paramPanL, std::u16string(u"PanL\0%\0\0", 8)},      {paramXGain, std::u16string(u"XGain\0\0\0", 8)},
        {paramXPan, std::u16string(u"XPan\0\0\0", 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        WCHAR* text = nullptr;
        ASSERT_EQ(S_OK, automation()->GetParamText(c.index, &text));
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(c.text, Units(text, c.text.size()));
        // GetParamText hands over the memory, and the caller frees it with CoTaskMemFree.
        CoTaskMemFree(text);
    }
}

// ---- ISetParamUiCallback and IParamUiCallback

TEST_F(ParamAutomationTest, SetParamUiCallbackHoldsOneReferenceToTheCurrentCallback)
{
    // Each new callback releases the old one, and null releases the last, so at most one reference
    // is held at a time.
    FakeHostCallback first, second;
    EXPECT_EQ(S_OK, automation()->SetParamUiCallback(&first));
    EXPECT_EQ(1, first.references);
    EXPECT_EQ(S_OK, automation()->SetParamUiCallback(&second));
    EXPECT_EQ(0, first.references);
    EXPECT_EQ(1, second.references);
    EXPECT_EQ(S_OK, automation()->SetParamUiCallback(nullptr));
    EXPECT_EQ(0, second.references);
}

TEST_F(ParamAutomationTest, ThePanelsEditsApplyBeforeTheHostHearsOfThem)
{
    FakeHostCallback host;
    // S_FALSE differs from success, which proves the host's own answer comes back from
    // OnValuesChanged.
    host.result = S_FALSE;
    float seenGainL = 0, seenPanL = 0;
    // The values are read from inside the host call: the display must already show 4 and 25 there.
    host.during = [&] {
        seenGainL = Display(paramGainL);
        seenPanL = Display(paramPanL);
    };
    automation()->SetParamUiCallback(&host);
    DWORD indices[2] = {paramGainL, paramPanL};
    float values[2] = {4.0f, 25.0f};

    EXPECT_EQ(S_FALSE, automation()->OnValuesChanged(indices, 2, values)) << "the host's answer is returned";
    EXPECT_EQ(std::vector<std::string>{"values"}, host.calls);
    EXPECT_EQ(indices, host.lastIndices);
    EXPECT_EQ(2u, host.lastCount);
    EXPECT_EQ(values, host.lastValues);
    EXPECT_EQ(4.0f, seenGainL);
    EXPECT_EQ(25.0f, seenPanL);
    // host is destroyed before the fixture's automation, so the callback is cleared to keep the
    // automation from releasing a dead object.
    automation()->SetParamUiCallback(nullptr);
}

TEST_F(ParamAutomationTest, ThePanelsEditsTakeEffectWithoutAHostCallback)
{
    DWORD index = paramGainR;
    float value = 2.0f;
    // With no callback set, the edits still apply and the call returns S_OK.
    EXPECT_EQ(S_OK, automation()->OnValuesChanged(&index, 1, &value));
    EXPECT_EQ(2.0f, Display(paramGainR));
}

TEST_F(ParamAutomationTest, AnIndexThatIsRefusedStopsTheEditsAndTheHostIsNotCalled)
{
    FakeHostCallback host;
    automation()->SetParamUiCallback(&host);
    // Index 9 lies past the table. GainR before it is applied, GainL after it is not, and the host
    // is never called.
    DWORD indices[3] = {paramGainR, 9, paramGainL};
    float values[3] = {5.0f, 6.0f, 7.0f};

    EXPECT_EQ(E_INVALIDARG, automation()->OnValuesChanged(indices, 3, values));
    EXPECT_EQ(5.0f, Display(paramGainR)) << "entries before the bad one stay applied";
    EXPECT_EQ(10.0f, Display(paramGainL)) << "entries after it are not applied";
    EXPECT_TRUE(host.calls.empty());
    automation()->SetParamUiCallback(nullptr);
}

TEST_F(ParamAutomationTest, ACaptureHoldsThePanelsValueAgainstTheEnvelope)
{
    FakeHostCallback host;
    automation()->SetParamUiCallback(&host);
    // A ramp from 0 to 20 over one second. At 44,100 Hz, frame 22050 is half a second in, where
    // the ramp is at 10.
    MP_ENVELOPE_SEGMENT ramp = Linear(0, second, 0.0f, 20.0f);
    ASSERT_EQ(S_OK, automation()->AddEnvelope(paramGainR, 1, &ramp));
    // Capture begin and end skip indices 8 and 0xFFFFFFFF. The host still gets the whole array,
    // with count 3.
    DWORD indices[3] = {paramGainR, 8, 0xFFFFFFFF};  // the two past the table are skipped
    float value = 5.0f;

    EXPECT_EQ(S_OK, automation()->OnCaptureBegin(indices, 3));
    EXPECT_EQ(S_OK, automation()->OnValuesChanged(indices, 1, &value));
    // While GainR is captured, evaluating at frame 22050 keeps the panel's 5 instead of the ramp's
    // 10.
    ASSERT_EQ(S_OK, automation()->UpdateAtSample(22050));  // half-way: the ramp is at 10
    EXPECT_EQ(5.0f, Display(paramGainR)) << "held while captured";

    EXPECT_EQ(S_OK, automation()->OnCaptureEnd(indices, 3));
    // After OnCaptureEnd, the same frame gives the envelope's 10 again.
    ASSERT_EQ(S_OK, automation()->UpdateAtSample(22050));
    EXPECT_EQ(10.0f, Display(paramGainR)) << "the envelope again once let go";

    EXPECT_EQ((std::vector<std::string>{"begin", "values", "end"}), host.calls);
    EXPECT_EQ(indices, host.lastIndices);
    EXPECT_EQ(3u, host.lastCount);
    automation()->SetParamUiCallback(nullptr);
}

TEST_F(ParamAutomationTest, CaptureCallsPassOnTheHostsAnswerOrSucceedWithoutAHost)
{
    DWORD index = paramPanL;
    // Without a host, both capture calls succeed. With a host, its E_NOTIMPL comes back unchanged.
    EXPECT_EQ(S_OK, automation()->OnCaptureBegin(&index, 1));
    EXPECT_EQ(S_OK, automation()->OnCaptureEnd(&index, 1));

    FakeHostCallback host;
    host.result = E_NOTIMPL;
    automation()->SetParamUiCallback(&host);
    EXPECT_EQ(E_NOTIMPL, automation()->OnCaptureBegin(&index, 1));
    EXPECT_EQ(E_NOTIMPL, automation()->OnCaptureEnd(&index, 1));
    automation()->SetParamUiCallback(nullptr);
}

TEST_F(ParamAutomationTest, NullArraysWithEntriesAreRefusedBeforeAnyChange)
{
    FakeHostCallback host;
    automation()->SetParamUiCallback(&host);
    DWORD index = paramGainR;
    float value = 1.0f;
    // A null array with a count of 1 is refused with E_POINTER before any value changes or the
    // host is called; GainR stays at its default 10.
    EXPECT_EQ(E_POINTER, automation()->OnCaptureBegin(nullptr, 1));
    EXPECT_EQ(E_POINTER, automation()->OnValuesChanged(nullptr, 1, &value));
    EXPECT_EQ(E_POINTER, automation()->OnValuesChanged(&index, 1, nullptr));
    EXPECT_EQ(E_POINTER, automation()->OnCaptureEnd(nullptr, 1));
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(10.0f, Display(paramGainR));
    automation()->SetParamUiCallback(nullptr);
}

// The host may replace its callback from another thread while the panel's edit is
// being forwarded; the forwarded call keeps the callback alive until it returns.
TEST_F(ParamAutomationTest, ACallbackReplacedDuringItsOwnCallStaysReferencedUntilTheCallReturns)
{
    FakeHostCallback host;
    LONG referencesAfterReplacement = -1;
    // The callback clears itself while it is running. One reference must remain until the call
    // returns, so the automation holds its own for the call and drops it afterwards.
    host.during = [&] {
        automation()->SetParamUiCallback(nullptr);
        referencesAfterReplacement = host.references;
    };
    automation()->SetParamUiCallback(&host);
    DWORD index = paramGainR;
    float value = 3.0f;

    EXPECT_EQ(S_OK, automation()->OnValuesChanged(&index, 1, &value));
    EXPECT_EQ(1, referencesAfterReplacement);
    EXPECT_EQ(0, host.references);
}

// ---- Slot order as hosts call it: through the plain vtable

template <typename Function>
Function Slot(void* object, int index)
{
    // Reads the object's first pointer as its vtable and takes the entry at index, as a C host
    // would. Slots 0 to 2 are IUnknown, so each interface's own methods start at slot 3.
    void** vtable = *static_cast<void***>(object);
    return reinterpret_cast<Function>(vtable[index]);
}

TEST_F(ParamAutomationTest, IMediaParamsMethodsSitInThePublishedSlots)
{
    // IMediaParams order: GetParam 3, SetParam 4, AddEnvelope 5, FlushEnvelope 6, SetTimeFormat 7.
    IMediaParams* params = automation();
    using GetParamFn = HRESULT(STDMETHODCALLTYPE*)(IMediaParams*, DWORD, MP_DATA*);
    using SetParamFn = HRESULT(STDMETHODCALLTYPE*)(IMediaParams*, DWORD, MP_DATA);
    using AddEnvelopeFn = HRESULT(STDMETHODCALLTYPE*)(IMediaParams*, DWORD, DWORD, MP_ENVELOPE_SEGMENT*);
    using FlushEnvelopeFn = HRESULT(STDMETHODCALLTYPE*)(IMediaParams*, DWORD, REFERENCE_TIME, REFERENCE_TIME);
    using SetTimeFormatFn = HRESULT(STDMETHODCALLTYPE*)(IMediaParams*, GUID, MP_TIMEDATA);

    MP_DATA value = 0;
    // 40 is PanR's default display value from the table.
    EXPECT_EQ(S_OK, Slot<GetParamFn>(params, 3)(params, paramPanR, &value));
    EXPECT_EQ(40.0f, value);

    EXPECT_EQ(S_OK, Slot<SetParamFn>(params, 4)(params, paramPanR, 25.0f));
    EXPECT_EQ(25.0f, Display(paramPanR));

    MP_ENVELOPE_SEGMENT segment = Linear(0, second, 0.0f, 20.0f);
    EXPECT_EQ(S_OK, Slot<AddEnvelopeFn>(params, 5)(params, paramGainL, 1, &segment));
    EXPECT_EQ(1, Segments(paramGainL));

    EXPECT_EQ(S_OK, Slot<FlushEnvelopeFn>(params, 6)(params, paramGainL, earliest, latest));
    EXPECT_EQ(0, Segments(paramGainL));

    EXPECT_EQ(S_OK, Slot<SetTimeFormatFn>(params, 7)(params, GUID_TIME_REFERENCE, 0));
    EXPECT_EQ(E_INVALIDARG, Slot<SetTimeFormatFn>(params, 7)(params, GUID_TIME_SAMPLES, 0));
}

TEST_F(ParamAutomationTest, IMediaParamInfoMethodsSitInThePublishedSlots)
{
    // IMediaParamInfo order: GetParamCount 3, GetParamInfo 4, GetParamText 5, GetNumTimeFormats 6,
    // GetSupportedTimeFormat 7, GetCurrentTimeFormat 8. Slots 3 and 6 share CountFn because both
    // take one DWORD*.
    IMediaParamInfo* info = automation();
    using CountFn = HRESULT(STDMETHODCALLTYPE*)(IMediaParamInfo*, DWORD*);
    using GetParamInfoFn = HRESULT(STDMETHODCALLTYPE*)(IMediaParamInfo*, DWORD, MP_PARAMINFO*);
    using GetParamTextFn = HRESULT(STDMETHODCALLTYPE*)(IMediaParamInfo*, DWORD, WCHAR**);
    using GetSupportedFn = HRESULT(STDMETHODCALLTYPE*)(IMediaParamInfo*, DWORD, GUID*);
    using GetCurrentFn = HRESULT(STDMETHODCALLTYPE*)(IMediaParamInfo*, GUID*, MP_TIMEDATA*);

    DWORD count = 0;
    EXPECT_EQ(S_OK, Slot<CountFn>(info, 3)(info, &count));
    EXPECT_EQ(paramCount, count) << "GetParamCount";

    MP_PARAMINFO row;
    EXPECT_EQ(S_OK, Slot<GetParamInfoFn>(info, 4)(info, paramGainL, &row));
    EXPECT_EQ(std::u16string(u"GainL\0", 6), Units(row.szLabel, 6));

    WCHAR* text = nullptr;
    EXPECT_EQ(S_OK, Slot<GetParamTextFn>(info, 5)(info, paramXPan, &text));
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(std::u16string(u"XPan\0", 5), Units(text, 5));
    CoTaskMemFree(text);

    EXPECT_EQ(S_OK, Slot<CountFn>(info, 6)(info, &count));
    EXPECT_EQ(1u, count) << "GetNumTimeFormats";

    GUID format = GUID_NULL;
    EXPECT_EQ(E_INVALIDARG, Slot<GetSupportedFn>(info, 7)(info, 1, &format));
    EXPECT_EQ(S_OK, Slot<GetSupportedFn>(info, 7)(info, 0, &format));
    EXPECT_TRUE(SameGuid(GUID_TIME_REFERENCE, format));

    format = GUID_NULL;
    EXPECT_EQ(S_OK, Slot<GetCurrentFn>(info, 8)(info, &format, nullptr));
    EXPECT_TRUE(SameGuid(GUID_TIME_REFERENCE, format));
}

TEST_F(ParamAutomationTest, PanelCallbackMethodsSitInTheHostsSlots)
{
    // SetParamUiCallback is slot 3 of ISetParamUiCallback. OnCaptureBegin, OnValuesChanged and
    // OnCaptureEnd are slots 3, 4 and 5 of IParamUiCallback.
    ISetParamUiCallback* setter = automation();
    IParamUiCallback* callback = automation();
    using SetCallbackFn = HRESULT(STDMETHODCALLTYPE*)(ISetParamUiCallback*, IParamUiCallback*);
    using CaptureFn = HRESULT(STDMETHODCALLTYPE*)(IParamUiCallback*, DWORD*, DWORD);
    using ValuesFn = HRESULT(STDMETHODCALLTYPE*)(IParamUiCallback*, DWORD*, DWORD, float*);

    FakeHostCallback host;
    EXPECT_EQ(S_OK, Slot<SetCallbackFn>(setter, 3)(setter, &host));
    EXPECT_EQ(1, host.references);

    DWORD index = paramGainL;
    float value = 6.0f;
    EXPECT_EQ(S_OK, Slot<CaptureFn>(callback, 3)(callback, &index, 1));
    EXPECT_EQ(S_OK, Slot<ValuesFn>(callback, 4)(callback, &index, 1, &value));
    EXPECT_EQ(S_OK, Slot<CaptureFn>(callback, 5)(callback, &index, 1));
    EXPECT_EQ((std::vector<std::string>{"begin", "values", "end"}), host.calls);
    EXPECT_EQ(6.0f, Display(paramGainL));
    automation()->SetParamUiCallback(nullptr);
}

// ---- Rendering support

struct SegmentOf {
    // A segment's parameter index, with start and end in reference time; each becomes a 0 to 1
    // linear segment.
    DWORD param;
    REFERENCE_TIME start;
    REFERENCE_TIME end;
};

TEST_F(ParamAutomationTest, ChangePointsArePeriodicPointsAndSegmentBoundariesInsideTheSpan)
{
    struct Case {
        const char* name;
        LONG rate;
        std::vector<SegmentOf> segments;
        LONGLONG start, end;
        std::vector<LONGLONG> expected;
    };
    // The periodic step is rate × 0.02 frames: 882 at 44,100 Hz and 960 at 48,000 Hz. With no
    // segment stored, not even periodic points are given. At rate 0 the step is 1, so span 0..3
    // gets points 0, 1 and 2, plus both boundaries at 0.
    const Case cases[] = {
        {"no segment anywhere: no points at all", 44100, {}, 0, 100000, {}},
        // 882 is before 1000 and 2646 not before 2000; the segment lies far away.
        {"one periodic point in 1000..2000", 44100, {{1, 100 * second, 110 * second}}, 1000, 2000, {1764}},
        // 226757 × 44100 / 10^7 = 999.998 → 1000 (the start, included);
        // 453515 × 44100 / 10^7 = 2000.001 → 2000 (the end, excluded).
        {"a boundary at start counts, one at end does not", 44100, {{2, 226757, 453515}}, 1000, 2000, {1000, 1764}},
        // Reference times 10,000,000 and 20,000,000 (1 s and 2 s) are frames 44100 and
        // 88200, both multiples of 882 as well: each stands in the list twice.
        {"the 1 s boundary in its buffer", 44100, {{1, second, 2 * second}}, 44000, 45000, {44100, 44100, 44982}},
        {"the 2 s boundary in its buffer", 44100, {{1, second, 2 * second}}, 88000, 89000, {88200, 88200}},
        {"48 kHz steps by 960", 48000, {{1, 100 * second, 110 * second}}, 0, 2000, {0, 960, 1920}},
        // 0.03 s of 300 000 units is frame 1323, 0.01 s frame 441, 0.05 s frame 2205.
        {"boundaries of several parameters sorted together",
         44100,
         {{1, 300000, 700000}, {2, 100000, 500000}},
         0,
         2500,
         {0, 441, 882, 1323, 1764, 2205}},
        // 40 × 0.02 = 0.8 frames: the step is one frame, never zero.
        {"below 50 Hz every frame is a point", 40, {{1, 100 * second, 110 * second}}, 10, 14, {10, 11, 12, 13}},
        // At rate 0 every time is frame 0.
        {"rate 0 steps by one frame", 0, {{1, second, 2 * second}}, 0, 3, {0, 0, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh owner for each case, so segments from earlier cases add no boundaries.
        FakeAutomationOwner fresh;
        ParamAutomation* automation = fresh.ParamSource();
        automation->SetSampleRate(c.rate);
        for (const SegmentOf& s : c.segments) {
            MP_ENVELOPE_SEGMENT segment = Linear(s.start, s.end, 0.0f, 1.0f);
            ASSERT_EQ(S_OK, automation->AddEnvelope(s.param, 1, &segment));
        }
        std::vector<LONGLONG> points;
        EXPECT_EQ(S_OK, automation->CollectChangePoints(c.start, c.end, points));
        EXPECT_EQ(c.expected, points);
    }
}

TEST_F(ParamAutomationTest, UpdateAtSampleEvaluatesTheEnvelopesAtThatFrame)
{
    MP_ENVELOPE_SEGMENT ramp = Linear(0, second, 0.0f, 20.0f);
    ASSERT_EQ(S_OK, automation()->AddEnvelope(paramGainR, 1, &ramp));
    struct Case {
        LONGLONG position;
        float display;  // 20 × position / 44100
    };
    // At 88200, past the ramp's end at 44100, GainR keeps the end value 20.
    for (const Case c : {Case{0, 0.0f}, Case{22050, 10.0f}, Case{44100, 20.0f}, Case{88200, 20.0f}}) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(S_OK, automation()->UpdateAtSample(c.position));
        EXPECT_FLOAT_EQ(c.display, Display(paramGainR));
    }
}

TEST_F(ParamAutomationTest, UpdateAtSampleAtRateZeroStaysDefined)
{
    // At rate 0 every frame converts to time 0. Evaluating must still succeed and give a finite
    // value.
    automation()->SetSampleRate(0);
    MP_ENVELOPE_SEGMENT ramp = Linear(0, second, 0.0f, 20.0f);
    ASSERT_EQ(S_OK, automation()->AddEnvelope(paramGainR, 1, &ramp));
    EXPECT_EQ(S_OK, automation()->UpdateAtSample(0));
    EXPECT_EQ(S_OK, automation()->UpdateAtSample(1000));
    EXPECT_TRUE(std::isfinite(Display(paramGainR)));
}

TEST_F(ParamAutomationTest, EnvelopeGivesEachSlotAndNothingPastTheTable)
{
    // The spare slot has its own envelope, and an index past the table gives nullptr. PanR's
    // internal value 0.8 matches its default display 40 of 0..50.
    EXPECT_NE(automation()->Envelope(0), automation()->Envelope(paramSpare));
    EXPECT_EQ(nullptr, automation()->Envelope(paramSlotCount));
    EXPECT_FLOAT_EQ(0.8f, automation()->Envelope(paramPanR)->CurrentValue());
}

}  // namespace
