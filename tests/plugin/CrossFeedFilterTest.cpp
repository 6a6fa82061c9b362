// The plug-in filter: its identity and interfaces, the automation interfaces it hands
// out, its property page, settings, format rules, state changes and the audio that
// passes through it.
#include "plugin/CrossFeedFilter.h"

#include "automation/ParamAutomation.h"
#include "base/MemoryStream.h"
#include "effect/CrossFeedEffect.h"
#include "effect/ParamTable.h"
#include "platform/hostext.h"
#include "platform/medparam.h"
#include "support/CrossFeedChain.h"
#include "support/FakeMediaSample.h"
#include "support/StreamingTest.h"
#include "support/WaveTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace corvane;

namespace {

// The class id that the filter reports through both GetClassID methods.
constexpr CLSID filterId = {0xD279BAC6, 0xEC61, 0x4130, {0xAB, 0xA4, 0x23, 0xD7, 0x74, 0x84, 0x6F, 0x60}};
// The class id that GetPages must name as the filter's single page.
constexpr CLSID pageId = {0x4C2B3C5C, 0xDA5B, 0x4F44, {0xA9, 0x21, 0xDE, 0x74, 0xFA, 0x58, 0x8F, 0xB8}};

// An aggregating object that only counts its references.
class CountingOuter : public IUnknown {
public:
    virtual ~CountingOuter() = default;
    // Counts every query and refuses each one, writing null when ppv is given. An interface that
    // delegates therefore answers E_NOINTERFACE even for interfaces the filter supports.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override
    {
        ++queries;
        if (ppv != nullptr) *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // AddRef and Release only move the counter and never delete, so the object can live on the
    // stack. A test reads references to see which object a reference landed on.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }
    LONG references = 0;
    int queries = 0;
};

// The filter with its streaming notices counted.
class CountingFilter : public CrossFeedFilter {
public:
    // Made with no outer object, so the filter is its own identity.
    explicit CountingFilter(HRESULT* result) : CrossFeedFilter(nullptr, result) {}
    // Counts first and then forwards to the base class, so the filter behaves exactly as it
    // otherwise would.
    HRESULT StartStreaming() override
    {
        ++starts;
        return CrossFeedFilter::StartStreaming();
    }
    HRESULT StopStreaming() override
    {
        ++stops;
        return CrossFeedFilter::StopStreaming();
    }
    int starts = 0;
    int stops = 0;
};

class CrossFeedFilterTest : public StreamingTest {
protected:
    void SetUp() override
    {
        StreamingTest::SetUp();
        HRESULT result = S_OK;
        // The AddRef that follows takes the fixture's one reference; TearDown releases it, and
        // AnswersItsInterfaces checks that the count is exactly 1.
        unknown = CreateCrossFeedFilter(nullptr, &result);
        ASSERT_EQ(S_OK, result);
        ASSERT_NE(nullptr, unknown);
        unknown->AddRef();
        // baseFilter and filter are borrowed: the reference from the query is handed back at once,
        // and both pointers stay valid only while unknown is held.
        baseFilter = QueryAs<IBaseFilter>(unknown, IID_IBaseFilter);
        filter = static_cast<CrossFeedFilter*>(baseFilter);
        baseFilter->Release();
    }

    void TearDown() override
    {
        // A test may release unknown itself and set it to null, to hand the last reference
        // elsewhere; the check keeps that reference from being released twice.
        if (unknown != nullptr) unknown->Release();
        StreamingTest::TearDown();
    }

    IUnknown* unknown = nullptr;
    IBaseFilter* baseFilter = nullptr;
    CrossFeedFilter* filter = nullptr;
};

}  // namespace

// ---- Identity

TEST_F(CrossFeedFilterTest, AnswersItsInterfacesAndNoOthers)
{
    const IID supported[] = {IID_IUnknown,     IID_IBaseFilter,     IID_IMediaFilter,          IID_IPersist,
                             IID_IAMovieSetup, IID_IPersistStream,  IID_ISpecifyPropertyPages, IID_IDispatch,
                             IID_IMediaParams, IID_IMediaParamInfo, IID_ISetParamUiCallback,   IID_IParamUiCallback};
    // CheckInterface releases whatever it gets, which is why the count is back at 1 at the end.
    for (const IID& iid : supported) CheckInterface(unknown, iid, true);
    const IID refused[] = {IID_IPin, IID_IMemInputPin, IID_IMediaSeeking, IID_IReferenceClock, IID_ISampleFlags};
    for (const IID& iid : refused) CheckInterface(unknown, iid, false);
    // A null out pointer is refused with E_POINTER rather than written through.
    EXPECT_EQ(E_POINTER, unknown->QueryInterface(IID_IBaseFilter, nullptr));
    EXPECT_EQ(1u, RefCount(unknown));
}

TEST_F(CrossFeedFilterTest, HandsOutTheAutomationObjectsInterfacesWhoseIdentityIsTheFilters)
{
    auto* params = QueryAs<IMediaParams>(unknown, IID_IMediaParams);
    ASSERT_NE(nullptr, params);
    // The IMediaParams pointer is the automation object's own interface, not one the filter builds
    // on top of it.
    EXPECT_EQ(static_cast<IMediaParams*>(filter->ParamSource()), params);

    // Asked for IUnknown or IBaseFilter, that interface leads back to the filter's pointers, so
    // the filter and the automation object present a single COM identity.
    IUnknown* identity = QueryAs<IUnknown>(params, IID_IUnknown);
    EXPECT_EQ(unknown, identity);
    identity->Release();
    auto* back = QueryAs<IBaseFilter>(params, IID_IBaseFilter);
    EXPECT_EQ(baseFilter, back);
    back->Release();
    params->Release();
}

TEST_F(CrossFeedFilterTest, AnAutomationInterfaceKeepsTheFilterAliveAfterItsLastOwnReference)
{
    auto* info = QueryAs<IMediaParamInfo>(unknown, IID_IMediaParamInfo);
    ASSERT_NE(nullptr, info);
    // Counted while info still holds a reference.
    const LONG live = LiveObjectCount();
    // The fixture's reference goes, and the null keeps TearDown from releasing it again; from here
    // on info alone keeps the filter alive.
    unknown->Release();
    unknown = nullptr;
    EXPECT_EQ(live, LiveObjectCount()) << "the filter is still there";

    auto* persist = QueryAs<IPersistStream>(info, IID_IPersistStream);
    ASSERT_NE(nullptr, persist);
    CLSID id = GUID_NULL;
    EXPECT_EQ(S_OK, persist->GetClassID(&id));
    EXPECT_TRUE(SameGuid(filterId, id));
    persist->Release();
    DWORD count = 0;
    EXPECT_EQ(S_OK, info->GetParamCount(&count));
    // The automation interface still answers after the filter's own reference is gone, and it
    // reports 7 parameters.
    EXPECT_EQ(7u, count);
    info->Release();  // the last reference: the fixture checks that everything is gone
}

TEST_F(CrossFeedFilterTest, AnAggregatedFilterPassesEveryInterfacesIUnknownToItsOuterObject)
{
    CountingOuter outer;
    HRESULT result = S_OK;
    IUnknown* inner = CreateCrossFeedFilter(&outer, &result);
    ASSERT_EQ(S_OK, result);
    // The test's reference on the inner unknown; the inner QueryInterface calls below do not go
    // through the outer object.
    inner->AddRef();

    const IID interfaces[] = {IID_IBaseFilter, IID_IDispatch, IID_ISpecifyPropertyPages, IID_IPersistStream,
                              IID_IMediaParams};
    for (const IID& iid : interfaces) {
        void* answer = nullptr;
        ASSERT_EQ(S_OK, inner->QueryInterface(iid, &answer));
        auto* face = static_cast<IUnknown*>(answer);
        // A reference taken through an interface obtained from inner moves the outer object's
        // count, not the filter's.
        EXPECT_EQ(1, outer.references) << "counted on the outer object";
        void* none = nullptr;
        // The outer fake refuses everything, so E_NOINTERFACE here proves that the interface
        // passed the query on to the outer object.
        EXPECT_EQ(E_NOINTERFACE, face->QueryInterface(IID_IBaseFilter, &none)) << "asked the outer object";
        face->Release();
        EXPECT_EQ(0, outer.references);
    }
    // One query per interface: only the five calls on face reached the outer object; the five on
    // inner did not.
    EXPECT_EQ(5, outer.queries);
    inner->Release();
}

TEST_F(CrossFeedFilterTest, ReportsItsClassThroughBothPersistInterfaces)
{
    auto* persist = QueryAs<IPersistStream>(unknown, IID_IPersistStream);
    ASSERT_NE(nullptr, persist);
    CLSID fromFilter = GUID_NULL;
    CLSID fromPersist = GUID_NULL;
    EXPECT_EQ(S_OK, baseFilter->GetClassID(&fromFilter));
    EXPECT_EQ(S_OK, persist->GetClassID(&fromPersist));
    EXPECT_TRUE(SameGuid(filterId, fromFilter));
    EXPECT_TRUE(SameGuid(filterId, fromPersist));
    // A null out pointer gives E_POINTER.
    EXPECT_EQ(E_POINTER, persist->GetClassID(nullptr));
    persist->Release();
}

TEST_F(CrossFeedFilterTest, NamesTheEditorPanelAsItsOnlyPropertyPage)
{
    auto* pages = QueryAs<ISpecifyPropertyPages>(unknown, IID_ISpecifyPropertyPages);
    ASSERT_NE(nullptr, pages);
    // The list's memory comes from the filter and is freed by the caller with CoTaskMemFree, as
    // COM expects for CAUUID.
    CAUUID list = {0, nullptr};
    ASSERT_EQ(S_OK, pages->GetPages(&list));
    ASSERT_EQ(1u, list.cElems);
    EXPECT_TRUE(SameGuid(pageId, list.pElems[0]));
    CoTaskMemFree(list.pElems);
    EXPECT_EQ(E_POINTER, pages->GetPages(nullptr));
    pages->Release();
}

TEST_F(CrossFeedFilterTest, EveryDispatchMethodIsNotImplemented)
{
    auto* dispatch = QueryAs<IDispatch>(unknown, IID_IDispatch);
    ASSERT_NE(nullptr, dispatch);
    // The count is preset to 7 so the test can see that a method that is not implemented leaves
    // its argument alone.
    UINT count = 7;
    EXPECT_EQ(E_NOTIMPL, dispatch->GetTypeInfoCount(&count));
    EXPECT_EQ(7u, count) << "the argument is not touched";
    EXPECT_EQ(E_NOTIMPL, dispatch->GetTypeInfo(0, 0, nullptr));
    EXPECT_EQ(E_NOTIMPL, dispatch->GetIDsOfNames(GUID_NULL, nullptr, 0, 0, nullptr));
    EXPECT_EQ(E_NOTIMPL, dispatch->Invoke(0, GUID_NULL, 0, 0, nullptr, nullptr, nullptr, nullptr));
    dispatch->Release();
}

TEST_F(CrossFeedFilterTest, HasAnInputAndAnOutputPin)
{
    EXPECT_EQ(2, filter->PinCount());
    struct Case {
        int index;
        PinBase* pin;
    };
    // Indexes past either end, 2 and -1, give null rather than a pin.
    const Case cases[] = {{0, &filter->InputPin()}, {1, &filter->OutputPin()}, {2, nullptr}, {-1, nullptr}};
    for (const Case& c : cases) EXPECT_EQ(c.pin, filter->PinAt(c.index)) << "index " << c.index;
    EXPECT_TRUE(filter->InputPin().Name() == PLATFORM_WIDE("Input"));
    EXPECT_TRUE(filter->OutputPin().Name() == PLATFORM_WIDE("Output"));
    EXPECT_EQ(PINDIR_INPUT, filter->InputPin().Direction());
    EXPECT_EQ(PINDIR_OUTPUT, filter->OutputPin().Direction());
}

// ---- Settings

TEST_F(CrossFeedFilterTest, SavesAndRestoresTheParametersThroughIPersistStream)
{
    auto* persist = QueryAs<IPersistStream>(unknown, IID_IPersistStream);
    ASSERT_NE(nullptr, persist);
    ULARGE_INTEGER size;
    size.QuadPart = 0;
    EXPECT_EQ(S_OK, persist->GetSizeMax(&size));
    // GetSizeMax equals the 92 bytes that Save writes below.
    EXPECT_EQ(24u + 4u + 8u * 8u, size.QuadPart);

    ParamAutomation* automation = filter->ParamSource();
    // The value is set to 5, saved, changed to 15, then loaded; reading 5 back shows that Load
    // overwrites the current value.
    automation->SetParam(paramGainR, 5.0f);
    MemoryStream stream;
    ASSERT_EQ(S_OK, persist->Save(&stream, TRUE));
    EXPECT_EQ(92u, stream.Bytes().size());

    automation->SetParam(paramGainR, 15.0f);
    // Save leaves the stream at its end; without the rewind, Load would read past the saved bytes.
    stream.Rewind();
    ASSERT_EQ(S_OK, persist->Load(&stream));
    MP_DATA value = 0.0f;
    automation->GetParam(paramGainR, &value);
    EXPECT_EQ(5.0f, value);
    persist->Release();
}

// ---- Format rules

TEST_F(CrossFeedFilterTest, AcceptsOnlyFloatAudioInOneOrTwoChannelsWithASoundLayout)
{
    struct Case {
        const char* name;
        MediaTypeRecord type;
        HRESULT expected;
    };
    std::vector<Case> cases;
    cases.push_back({"stereo float at 44,100", WaveType(2), S_OK});
    cases.push_back({"stereo float at 8,000", WaveType(2, 8000), S_OK});
    cases.push_back({"mono float at 192,000", WaveType(1, 192000), S_OK});
    cases.push_back({"50 frames per second: one frame per 20 ms step", WaveType(2, 50), S_OK});
    cases.push_back(
        {"16-bit PCM, refused by the processor", WaveType(2, 44100, WAVE_FORMAT_PCM, 16), VFW_E_TYPE_NOT_ACCEPTED});
    cases.push_back({"16-bit extensible, refused by the processor", WaveType(2, 44100, WAVE_FORMAT_EXTENSIBLE, 16),
                     VFW_E_TYPE_NOT_ACCEPTED});
    cases.push_back({"24-bit PCM", WaveType(2, 44100, WAVE_FORMAT_PCM, 24), VFW_E_TYPE_NOT_ACCEPTED});
    cases.push_back({"32-bit float in three channels", WaveType(3), VFW_E_TYPE_NOT_ACCEPTED});
    cases.push_back({"no channels", WaveType(0), VFW_E_TYPE_NOT_ACCEPTED});
    cases.push_back(
        {"49 frames per second: a 20 ms step shorter than a frame", WaveType(2, 49), VFW_E_TYPE_NOT_ACCEPTED});
    cases.push_back({"no frames per second", WaveType(2, 0), VFW_E_TYPE_NOT_ACCEPTED});

    // Each of the following types starts as accepted stereo float and changes one field, so each
    // is refused for that field alone.
    MediaTypeRecord video = WaveType(2);
    video.majortype = GUID_NULL;
    video.majortype.Data1 = 0x73646976;  // 'vids'
    cases.push_back({"a video major type", video, VFW_E_TYPE_NOT_ACCEPTED});
    MediaTypeRecord compressed = WaveType(2);
    compressed.bTemporalCompression = TRUE;
    cases.push_back({"temporally compressed", compressed, VFW_E_TYPE_NOT_ACCEPTED});
    MediaTypeRecord shortBlock = WaveType(2);
    shortBlock.cbFormat = 17;
    cases.push_back({"a format block of 17 bytes", shortBlock, VFW_E_TYPE_NOT_ACCEPTED});
    MediaTypeRecord noAlignment = WaveType(2);
    // WaveFormatOf gives a reference into the type's format block, so the write changes the type
    // itself.
    WaveFormatOf(noAlignment).nBlockAlign = 0;
    cases.push_back({"block alignment 0", noAlignment, VFW_E_TYPE_NOT_ACCEPTED});
    MediaTypeRecord halfAlignment = WaveType(2);
    WaveFormatOf(halfAlignment).nBlockAlign = 4;
    // A stereo float frame takes 2 × 4 = 8 bytes, as the next test checks; 4 is the size of one
    // channel's sample.
    cases.push_back({"stereo float aligned as mono", halfAlignment, VFW_E_TYPE_NOT_ACCEPTED});

    // Both pins apply the same rule, so each case is checked on each of them.
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, filter->CheckPinType(PINDIR_INPUT, &c.type)) << c.name << ", input";
        EXPECT_EQ(c.expected, filter->CheckPinType(PINDIR_OUTPUT, &c.type)) << c.name << ", output";
    }
    // A null type gives E_POINTER.
    EXPECT_EQ(E_POINTER, filter->CheckPinType(PINDIR_INPUT, nullptr));
}

// The pins' rules and the processor's own checks ask one rule for the sample kind:
// a kind one of them lets through, the other does too.
TEST_F(CrossFeedFilterTest, PinsAndProcessorAgreeOnTheSampleKind)
{
    const struct {
        const char* name;
        WORD tag;
        WORD bits;
        HRESULT expected;
    } cases[] = {
        {"32-bit float", WAVE_FORMAT_IEEE_FLOAT, 32, S_OK},
        {"64-bit float", WAVE_FORMAT_IEEE_FLOAT, 64, VFW_E_TYPE_NOT_ACCEPTED},
        {"16-bit PCM", WAVE_FORMAT_PCM, 16, VFW_E_TYPE_NOT_ACCEPTED},
        {"16-bit extensible", WAVE_FORMAT_EXTENSIBLE, 16, VFW_E_TYPE_NOT_ACCEPTED},
        {"32-bit PCM", WAVE_FORMAT_PCM, 32, VFW_E_TYPE_NOT_ACCEPTED},
    };
    // Each kind goes through the pin rule and through the processor's input and output checks,
    // with one expected result for all three.
    for (const auto& c : cases) {
        MediaTypeRecord type = WaveType(2, 44100, c.tag, c.bits);
        EXPECT_EQ(c.expected, filter->CheckPinType(PINDIR_INPUT, &type)) << c.name << ", the pins";
        EXPECT_EQ(c.expected, filter->CheckInputFormat(&WaveFormatOf(type))) << c.name << ", the processor's input";
        EXPECT_EQ(c.expected, filter->CheckOutputFormat(&WaveFormatOf(type))) << c.name << ", the processor's output";
    }
}

TEST_F(CrossFeedFilterTest, AcceptsPairsAtOneRateThatDoNotLoseAChannel)
{
    struct Case {
        const char* name;
        MediaTypeRecord input;
        MediaTypeRecord output;
        HRESULT expected;
    };
    const Case cases[] = {
        {"stereo to stereo", WaveType(2), WaveType(2), S_OK},
        {"mono to stereo", WaveType(1), WaveType(2), S_OK},
        {"mono to mono", WaveType(1), WaveType(1), S_OK},
        {"44,100 to 48,000", WaveType(2, 44100), WaveType(2, 48000), VFW_E_TYPE_NOT_ACCEPTED},
        {"stereo to mono has no sound rendering", WaveType(2), WaveType(1), VFW_E_TYPE_NOT_ACCEPTED},
        {"an input refused on its own", WaveType(2, 44100, WAVE_FORMAT_PCM, 24), WaveType(2), VFW_E_TYPE_NOT_ACCEPTED},
    };
    // A pair is refused when its rates differ, when it drops from two channels to one, or when its
    // input is refused on its own terms.
    for (const Case& c : cases) EXPECT_EQ(c.expected, filter->CheckTypePair(&c.input, &c.output)) << c.name;
    const MediaTypeRecord any = WaveType(2);
    // A null type on either side gives E_POINTER.
    EXPECT_EQ(E_POINTER, filter->CheckTypePair(nullptr, &any));
    EXPECT_EQ(E_POINTER, filter->CheckTypePair(&any, nullptr));
}

TEST_F(CrossFeedFilterTest, SettingATypeStoresItsFormatAndTheInputRateOnly)
{
    const MediaTypeRecord input = WaveType(2, 44100);
    const MediaTypeRecord output = WaveType(2, 48000);
    // With the input type set first, the output type set later must not move the automation's rate
    // away from 44,100.
    ASSERT_EQ(S_OK, filter->SetPinType(PINDIR_INPUT, &input));
    // WAVEFORMATEX is packed: its 32-bit fields may sit unaligned, so they are compared as copies.
    EXPECT_EQ(44100u, DWORD{filter->InputFormat()->nSamplesPerSec});
    // 8 bytes: two channels of 4-byte floats.
    EXPECT_EQ(8, filter->InputFormat()->nBlockAlign);

    ASSERT_EQ(S_OK, filter->SetPinType(PINDIR_OUTPUT, &output));
    EXPECT_EQ(48000u, DWORD{filter->OutputFormat()->nSamplesPerSec});
    EXPECT_EQ(44100, filter->ParamSource()->SampleRate()) << "the automation follows the input";

    // A refused type stores nothing: the format set earlier, 44,100 in two channels, stays in
    // place.
    const MediaTypeRecord refused = WaveType(3, 96000);
    EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, filter->SetPinType(PINDIR_INPUT, &refused));
    EXPECT_EQ(44100u, DWORD{filter->InputFormat()->nSamplesPerSec}) << "nothing stored";
    EXPECT_EQ(2, filter->InputFormat()->nChannels);
}

// ---- State changes

TEST_F(CrossFeedFilterTest, StartsAndStopsStreamingOnlyWhenLeavingOrEnteringTheStoppedState)
{
    HRESULT result = S_OK;
    // A second filter, separate from the fixture's. NonDelegatingAddRef takes the one reference
    // that the Release at the end gives up.
    auto* filter = new CountingFilter(&result);
    filter->NonDelegatingAddRef();
    struct Step {
        const char* name;
        // A plain function pointer; the lambdas below capture nothing, so they convert to it.
        HRESULT (*change)(CountingFilter*);
        int starts;
        int stops;
    };
    // The counts rise only when leaving the stopped state (a start) or entering it (a stop).
    // Repeated states and pause/run switches leave both counts alone; run from stopped counts as
    // one start.
    const Step steps[] = {
        {"pause from stopped", [](CountingFilter* f) { return f->Pause(); }, 1, 0},
        {"pause again", [](CountingFilter* f) { return f->Pause(); }, 1, 0},
        {"run from paused", [](CountingFilter* f) { return f->Run(0); }, 1, 0},
        {"pause from running", [](CountingFilter* f) { return f->Pause(); }, 1, 0},
        {"stop", [](CountingFilter* f) { return f->Stop(); }, 1, 1},
        {"stop again", [](CountingFilter* f) { return f->Stop(); }, 1, 1},
        {"run from stopped", [](CountingFilter* f) { return f->Run(0); }, 2, 1},
        {"stop from running", [](CountingFilter* f) { return f->Stop(); }, 2, 2},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(S_OK, step.change(filter)) << step.name;
        EXPECT_EQ(step.starts, filter->starts) << step.name;
        EXPECT_EQ(step.stops, filter->stops) << step.name;
    }
    filter->Release();
}

TEST_F(CrossFeedFilterTest, EveryEntryIntoPausedRestartsTheStreamPosition)
{
    CrossFeedChain chain;
    ASSERT_EQ(S_OK, chain.ConnectInput(WaveType(2)));
    ASSERT_EQ(S_OK, chain.ConnectOutput(nullptr));
    // 200 floats are 100 stereo frames; SamplePosition counts frames.
    const std::vector<float> hundredFrames(200, 0.25f);
    CrossFeedFilter* f = chain.filter;

    ASSERT_EQ(S_OK, chain.Pause());
    ASSERT_EQ(S_OK, chain.Push(hundredFrames));
    EXPECT_EQ(100, f->SamplePosition());
    EXPECT_EQ(S_OK, f->Pause());
    EXPECT_EQ(100, f->SamplePosition()) << "already paused: no reset";
    ASSERT_EQ(S_OK, chain.Run());
    EXPECT_EQ(100, f->SamplePosition()) << "paused to running: no reset";
    ASSERT_EQ(S_OK, chain.Push(hundredFrames));
    EXPECT_EQ(200, f->SamplePosition());
    EXPECT_EQ(S_OK, f->Pause());
    EXPECT_EQ(0, f->SamplePosition()) << "running to paused";

    ASSERT_EQ(S_OK, chain.Stop());
    // 100 × 8 bytes: 100 stereo float frames.
    FakeMediaSample sample(100 * 8);
    EXPECT_EQ(S_OK, f->InputPin().Receive(&sample)) << "rendered while stopped too";
    // The pause before the stop reset the position to 0; the 100 frames received while stopped
    // bring it to 100, so the stop itself reset nothing.
    EXPECT_EQ(100, f->SamplePosition()) << "stopping keeps the position";
    EXPECT_EQ(S_OK, f->Run(0));
    EXPECT_EQ(0, f->SamplePosition()) << "run from stopped goes through pause";
}

TEST_F(CrossFeedFilterTest, WithoutAnInputTheFilterPassesEndOfStreamWhenPausedAndWhenRun)
{
    struct Case {
        const char* name;
        bool run;
        int endOfStreams;
    };
    // Run from stopped passes through paused, so the sink sees one end of stream from the pause
    // and another from the run.
    const Case cases[] = {{"pause", false, 1}, {"run from stopped: through pause, then run", true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrossFeedChain chain;
        ASSERT_EQ(S_OK, chain.ConnectInput(WaveType(2)));
        ASSERT_EQ(S_OK, chain.ConnectOutput(nullptr));
        // Both ends of the source link are disconnected, so the filter has no input.
        ASSERT_EQ(S_OK, chain.source->output.Disconnect());
        ASSERT_EQ(S_OK, chain.InputPin()->Disconnect());

        EXPECT_EQ(S_OK, c.run ? chain.filter->Run(0) : chain.filter->Pause());

        EXPECT_EQ(c.endOfStreams, chain.sink->EndOfStreams());
        EXPECT_TRUE(chain.sink->samples.empty()) << "no audio";
    }
}

// ---- Audio through the filter

TEST_F(CrossFeedFilterTest, AtTheDefaultsEachChannelSendsAFifthOfItselfAcrossAndBypassIsBitExact)
{
    std::vector<float> input;
    // 500 stereo frames: the left channel rises from -0.2 and the right falls from 0.3, so the two
    // channels differ in every frame.
    for (int k = 0; k < 500; ++k) {
        input.push_back(0.001f * static_cast<float>(k) - 0.2f);
        input.push_back(0.3f - 0.0007f * static_cast<float>(k));
    }
    struct Case {
        const char* name;
        MP_DATA enabled;  // "Enabled" above 0.5 passes the audio through
    };
    const Case cases[] = {{"processing", 0.0f}, {"bypassed", 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrossFeedChain chain;
        ASSERT_EQ(S_OK, chain.ConnectInput(WaveType(2)));
        ASSERT_EQ(S_OK, chain.ConnectOutput(nullptr));
        // Set before the pause, so the whole push is rendered with this setting.
        chain.filter->ParamSource()->SetParam(paramBypass, c.enabled);
        ASSERT_EQ(S_OK, chain.Pause());
        ASSERT_EQ(S_OK, chain.Push(input));

        const std::vector<float>& output = chain.sink->audio;
        ASSERT_EQ(input.size(), output.size());
        // Bypass must be bit-exact, so it is compared with memcmp rather than within a tolerance.
        if (c.enabled > 0.5f) {
            EXPECT_EQ(0, std::memcmp(input.data(), output.data(), input.size() * sizeof(float)));
            continue;
        }
        // Frame 0, for example: left -0.2 and right 0.3 give 0.8 × -0.2 + 0.2 × 0.3 = -0.1 on the
        // left and 0.2 × -0.2 + 0.8 × 0.3 = 0.2 on the right.
        for (std::size_t k = 0; k < input.size(); k += 2) {
            const float left = input[k];
            const float right = input[k + 1];
            EXPECT_NEAR(0.8f * left + 0.2f * right, output[k], 1e-6f) << "frame " << k / 2;
            EXPECT_NEAR(0.2f * left + 0.8f * right, output[k + 1], 1e-6f) << "frame " << k / 2;
        }
    }
}

// An envelope flushed away leaves its parameter at rest at the value last evaluated,
// and the audio after the flush is rendered with exactly that value, held: the slopes
// of the segment that governed before must not go on moving a weight. Weights that
// rise from 0 show it at once, since a step of 1e-10 moves a float at 0 but not at 1.
TEST_F(CrossFeedFilterTest, AParameterWhoseEnvelopeIsFlushedRendersItsRestingValueExactly)
{
    // REFERENCE_TIME counts 100 ns units, so 10,000,000 is one second.
    constexpr REFERENCE_TIME second = 10000000;
    constexpr LONG rate = 44100;
    // Each segment starts its weight at 0: gL = 2 - GainL/10, sL = PanL/50, sR = 1 - PanR/50.
    struct Ramp {
        DWORD index;
        float from;
        float to;
    };
    const std::vector<Ramp> panLOnly = {{paramPanL, 0.0f, 50.0f}};
    // For example, GainL 20 gives gL = 2 - 20/10 = 0 at the start, and PanR 50 gives sR = 1 -
    // 50/50 = 0; halfway along a linear ramp, GainL is 10 and gL is 1.
    const std::vector<Ramp> allFour = {
        {paramGainL, 20.0f, 0.0f}, {paramGainR, 20.0f, 0.0f}, {paramPanL, 0.0f, 50.0f}, {paramPanR, 50.0f, 0.0f}};
    const struct {
        const char* name;
        MP_CURVE_TYPE curve;
    } shapes[] = {{"jump", MP_CURVE_JUMP},
                  {"linear", MP_CURVE_LINEAR},
                  {"square", MP_CURVE_SQUARE},
                  {"inverse square", MP_CURVE_INVSQUARE},
                  {"sine", MP_CURVE_SINE}};
    const struct {
        const char* name;
        LONG framesBefore;  // rendered from the segment's start before the flush
    } flushes[] = {{"at its first instant", 1}, {"in mid-ramp", rate / 2}};
    const struct {
        const char* name;
        const std::vector<Ramp>* ramps;
    } sets[] = {{"PanL alone", &panLOnly}, {"all four", &allFour}};

    // 4,410 frames, a tenth of a second at 44,100.
    constexpr LONG piece = 4410;
    std::vector<float> input(2 * piece);
    for (LONG k = 0; k < piece; ++k) {
        // The modulo keeps both channels varying across the piece while staying small.
        input[2 * k] = 0.5f - 0.0001f * static_cast<float>(k % 1000);
        input[2 * k + 1] = 0.25f + 0.0002f * static_cast<float>(k % 700);
    }

    for (const auto& shape : shapes) {
        for (const auto& flush : flushes) {
            for (const auto& set : sets) {
                SCOPED_TRACE(std::string(shape.name) + ", flushed " + flush.name + ", " + set.name);
                CrossFeedChain chain;
                ASSERT_EQ(S_OK, chain.ConnectInput(WaveType(2)));
                ASSERT_EQ(S_OK, chain.ConnectOutput(nullptr));
                ParamAutomation& automation = *chain.filter->ParamSource();
                for (const Ramp& ramp : *set.ramps) {
                    // One segment per parameter, from time 0 to one second, between the ramp's two
                    // values, in the shape under test, with flags 0.
                    MP_ENVELOPE_SEGMENT segment{0, second, ramp.from, ramp.to, shape.curve, 0};
                    ASSERT_EQ(S_OK, automation.AddEnvelope(ramp.index, 1, &segment));
                }
                ASSERT_EQ(S_OK, chain.Pause());

                const REFERENCE_TIME zero = 0;
                // 22,050 frames go out as five pushes of 4,410; 1 frame goes out as one push. Only
                // the first push carries the start time 0 and true, and later pieces follow on
                // from it.
                for (LONG done = 0; done < flush.framesBefore; done += piece) {
                    const LONG frames = std::min(piece, flush.framesBefore - done);
                    const std::vector<float> part(input.begin(), input.begin() + 2 * frames);
                    ASSERT_EQ(S_OK, chain.Push(part, done == 0 ? &zero : nullptr, done == 0));
                }
                for (const Ramp& ramp : *set.ramps) {
                    // The range from the lowest time to the highest covers every segment, so the
                    // whole envelope goes.
                    ASSERT_EQ(S_OK, automation.FlushEnvelope(ramp.index, std::numeric_limits<REFERENCE_TIME>::min(),
                                                             std::numeric_limits<REFERENCE_TIME>::max()));
                }

                // The held render: every parameter at its current value, not moving.
                PieceParams held;
                for (DWORD index = 0; index < paramCount; ++index) {
                    // The values are read after the flush, so expected uses exactly what the
                    // envelope holds at rest.
                    held.param[index].value = automation.Envelope(index)->CurrentValue();
                }
                std::vector<float> expected(input.size());
                // The reference output is rendered directly with the held values, outside the
                // filter.
                RenderCrossFeed(input.data(), expected.data(), piece, 2, rate, held);

                // Audio rendered before the flush is skipped; only what follows is compared.
                const std::size_t before = chain.sink->audio.size();
                // Three buffers in a row show that the value stays held over later pushes, not
                // only the first.
                for (int buffer = 0; buffer < 3; ++buffer) {
                    SCOPED_TRACE(buffer);
                    ASSERT_EQ(S_OK, chain.Push(input));
                    const float* rendered = chain.sink->audio.data() + before + buffer * input.size();
                    // The size is asserted first, so the memcmp never reads past what the sink
                    // holds.
                    ASSERT_EQ(before + (buffer + 1) * input.size(), chain.sink->audio.size());
                    EXPECT_EQ(0, std::memcmp(expected.data(), rendered, input.size() * sizeof(float)));
                }
            }
        }
    }
}
