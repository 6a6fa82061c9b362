// The native filter mappers: records written and removed through IFilterMapper2
// and IFilterMapper, read back from the registry store and listed by
// EnumMatchingFilters.
#include "platform/com.h"
#include "platform/dshow.h"
#include "posix/FilterRecords.h"

#include "support/ComTesting.h"
#include "support/TempRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvane;

namespace {

// The two CLSIDs differ only in the first field. The last test also uses otherId as a category.
constexpr CLSID filterId = {0xD279BAC6, 0xEC61, 0x4130, {0xAB, 0xA4, 0x23, 0xD7, 0x74, 0x84, 0x6F, 0x60}};
constexpr CLSID otherId = {0xD279BAC7, 0xEC61, 0x4130, {0xAB, 0xA4, 0x23, 0xD7, 0x74, 0x84, 0x6F, 0x60}};
constexpr GUID videoType = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
// The result expected whenever the record, instance or pin that a call needs is absent.
const HRESULT fileNotFound = static_cast<HRESULT>(0x80070002u);

// The plug-in's own registration: two pins of one audio type each.
const REGPINTYPES audioAnySubtype = {&MEDIATYPE_Audio, &GUID_NULL};
// The pin records keep pointers to these arrays, so they must stay alive through every
// registration that uses pluginPins.
WCHAR inputName[] = u"Input";
WCHAR outputName[] = u"Output";
// The fields run: name, rendered, output, zero, many, connects-to filter, connects-to pin, type
// count, types. Input is not an output and connects to "Output"; Output is an output and connects
// to "Input".
const REGFILTERPINS pluginPins[] = {
    {inputName, FALSE, FALSE, FALSE, FALSE, &GUID_NULL, u"Output", 1, &audioAnySubtype},
    {outputName, FALSE, TRUE, FALSE, FALSE, &GUID_NULL, u"Input", 1, &audioAnySubtype},
};

// Version 1 reads cPins and rgPins. MERIT_DO_NOT_USE is stored and later read back as 0x00200000.
REGFILTER2 PluginRegistration()
{
    REGFILTER2 registration{};
    registration.dwVersion = 1;
    registration.dwMerit = MERIT_DO_NOT_USE;
    registration.cPins = 2;
    registration.rgPins = pluginPins;
    return registration;
}

// TearDown expects each mapper's Release to return 0, so a test that leaks a reference taken
// through a mapper fails there.
class FilterMapperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoInitialize(nullptr));
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                         reinterpret_cast<void**>(&mapper2)));
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper,
                                         reinterpret_cast<void**>(&mapper)));
    }
    void TearDown() override
    {
        EXPECT_EQ(0u, mapper2->Release());
        EXPECT_EQ(0u, mapper->Release());
        CoUninitialize();
    }

    // With no moniker, category or instance name, the record goes where FilterRecords::Read finds
    // it. The last test shows that a named category is not read there.
    HRESULT RegisterPlugin()
    {
        REGFILTER2 registration = PluginRegistration();
        return mapper2->RegisterFilter(filterId, u"Brivo Plug-In", nullptr, nullptr, nullptr, &registration);
    }

    // The filters EnumMatchingFilters lists for a query, by name.
    std::vector<std::u16string> Matching(DWORD merit, BOOL inputNeeded, CLSID inMajor, CLSID inSub, BOOL render,
                                         BOOL outputNeeded, CLSID outMajor, CLSID outSub)
    {
        std::vector<std::u16string> names;
        IEnumRegFilters* list = nullptr;
        // If the call fails, the EXPECT records the failure and an empty list is returned.
        EXPECT_EQ(S_OK, mapper->EnumMatchingFilters(&list, merit, inputNeeded, inMajor, inSub, render, outputNeeded,
                                                    outMajor, outSub));
        if (list == nullptr) return names;
        REGFILTER* filter = nullptr;
        ULONG fetched = 0;
        // Each REGFILTER comes in task memory. Its name is copied out before the free, and names
        // keep the enumeration order.
        while (list->Next(1, &filter, &fetched) == S_OK) {
            names.emplace_back(filter->Name);
            CoTaskMemFree(filter);
        }
        // A count of 0 confirms nothing else still holds the enumerator.
        EXPECT_EQ(0u, list->Release());
        return names;
    }

    TempRegistry registry;
    IFilterMapper2* mapper2 = nullptr;
    IFilterMapper* mapper = nullptr;
};

TEST_F(FilterMapperTest, BothMappersAreBuiltInClassesWithTheirOwnInterface)
{
    // Each mapper answers its own interface and refuses the other's, even though both are created
    // by CoCreateInstance.
    CheckInterface(mapper2, IID_IFilterMapper2, true);
    CheckInterface(mapper2, IID_IFilterMapper, false);
    CheckInterface(mapper, IID_IFilterMapper, true);
    CheckInterface(mapper, IID_IFilterMapper2, false);
}

TEST_F(FilterMapperTest, RegisterFilterRecordsTheFilterWithItsPinsAndTypes)
{
    ASSERT_EQ(S_OK, RegisterPlugin());

    FilterRecord record;
    ASSERT_TRUE(FilterRecords::Read(filterId, record));
    EXPECT_TRUE(IsEqualGUID(filterId, record.clsid));
    EXPECT_EQ("Brivo Plug-In", record.name);
    EXPECT_EQ(0x00200000u, record.merit);
    ASSERT_EQ(2u, record.pins.size());
    // Pins come back in the store's key order, which sorts "Input" before "Output".
    const PinRecord& input = record.pins[0];
    const PinRecord& output = record.pins[1];
    EXPECT_EQ("Input", input.name);
    EXPECT_FALSE(input.output);
    EXPECT_EQ("Output", input.connectsToPin);
    EXPECT_EQ("Output", output.name);
    EXPECT_TRUE(output.output);
    EXPECT_EQ("Input", output.connectsToPin);
    for (const PinRecord& pin : record.pins) {
        // pluginPins passes FALSE for rendered, zero and many, and GUID_NULL as the connects-to
        // filter.
        EXPECT_FALSE(pin.rendered || pin.zero || pin.many) << pin.name;
        EXPECT_TRUE(IsEqualGUID(GUID_NULL, pin.connectsToFilter)) << pin.name;
        ASSERT_EQ(1u, pin.types.size()) << pin.name;
        EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Audio, pin.types[0].first)) << pin.name;
        EXPECT_TRUE(IsEqualGUID(GUID_NULL, pin.types[0].second)) << pin.name;
    }
}

TEST_F(FilterMapperTest, RegisteringAgainReplacesTheEarlierRecord)
{
    ASSERT_EQ(S_OK, RegisterPlugin());
    REGFILTER2 registration = PluginRegistration();
    // With a count of 1 only the first entry, Input, is used. A single pin read back shows the old
    // record was replaced, not merged.
    registration.cPins = 1;
    registration.dwMerit = MERIT_NORMAL;
    ASSERT_EQ(S_OK, mapper2->RegisterFilter(filterId, u"Renamed", nullptr, nullptr, nullptr, &registration));

    FilterRecord record;
    ASSERT_TRUE(FilterRecords::Read(filterId, record));
    EXPECT_EQ("Renamed", record.name);
    EXPECT_EQ(static_cast<DWORD>(MERIT_NORMAL), record.merit);
    EXPECT_EQ(1u, record.pins.size());
}

TEST_F(FilterMapperTest, UnregisteringRemovesTheRecordAndAMissingRecordIsFileNotFound)
{
    // Before any registration both mappers report the record as missing.
    EXPECT_EQ(fileNotFound, mapper2->UnregisterFilter(nullptr, nullptr, filterId));
    EXPECT_EQ(fileNotFound, mapper->UnregisterFilter(filterId));

    ASSERT_EQ(S_OK, RegisterPlugin());
    EXPECT_EQ(S_OK, mapper2->UnregisterFilter(nullptr, nullptr, filterId));
    FilterRecord record;
    EXPECT_FALSE(FilterRecords::Read(filterId, record));

    ASSERT_EQ(S_OK, RegisterPlugin());
    EXPECT_EQ(S_OK, mapper->UnregisterFilter(filterId)) << "the older mapper removes the same record";
    EXPECT_FALSE(FilterRecords::Read(filterId, record));
}

TEST_F(FilterMapperTest, TheOlderMapperBuildsTheSameRecordStepByStep)
{
    ASSERT_EQ(S_OK, mapper->RegisterFilter(filterId, u"Brivo Plug-In", MERIT_DO_NOT_USE));
    ASSERT_EQ(S_OK, mapper->RegisterPin(filterId, u"Input", FALSE, FALSE, FALSE, FALSE, GUID_NULL, u"Output"));
    ASSERT_EQ(S_OK, mapper->RegisterPinType(filterId, u"Input", MEDIATYPE_Audio, GUID_NULL));
    ASSERT_EQ(S_OK, mapper->RegisterPin(filterId, u"Output", FALSE, TRUE, FALSE, FALSE, GUID_NULL, u"Input"));
    ASSERT_EQ(S_OK, mapper->RegisterPinType(filterId, u"Output", MEDIATYPE_Audio, GUID_NULL));

    FilterRecord stepByStep;
    ASSERT_TRUE(FilterRecords::Read(filterId, stepByStep));
    // The step-by-step record is read first, because RegisterPlugin writes under the same CLSID
    // and replaces it.
    ASSERT_EQ(S_OK, RegisterPlugin());
    FilterRecord whole;
    ASSERT_TRUE(FilterRecords::Read(filterId, whole));

    EXPECT_EQ(whole.name, stepByStep.name);
    EXPECT_EQ(whole.merit, stepByStep.merit);
    ASSERT_EQ(whole.pins.size(), stepByStep.pins.size());
    for (std::size_t i = 0; i < whole.pins.size(); ++i) {
        EXPECT_EQ(whole.pins[i].name, stepByStep.pins[i].name);
        EXPECT_EQ(whole.pins[i].output, stepByStep.pins[i].output);
        EXPECT_EQ(whole.pins[i].connectsToPin, stepByStep.pins[i].connectsToPin);
        EXPECT_EQ(whole.pins[i].types.size(), stepByStep.pins[i].types.size());
    }
}

TEST_F(FilterMapperTest, PinsAndTypesNeedTheirFilterAndPinRegisteredFirst)
{
    // A pin needs its filter, and a pin type or pin removal needs its pin; each missing parent
    // gives fileNotFound.
    EXPECT_EQ(fileNotFound, mapper->RegisterPin(filterId, u"Input", FALSE, FALSE, FALSE, FALSE, GUID_NULL, u""));
    ASSERT_EQ(S_OK, mapper->RegisterFilter(filterId, u"Brivo Plug-In", MERIT_DO_NOT_USE));
    EXPECT_EQ(fileNotFound, mapper->RegisterPinType(filterId, u"Input", MEDIATYPE_Audio, GUID_NULL));
    EXPECT_EQ(fileNotFound, mapper->UnregisterPin(filterId, u"Input"));

    ASSERT_EQ(S_OK, mapper->RegisterPin(filterId, u"Input", FALSE, FALSE, FALSE, FALSE, GUID_NULL, u""));
    // "INPUT" removes the pin registered as "Input", so pin names match without regard to case.
    EXPECT_EQ(S_OK, mapper->UnregisterPin(filterId, u"INPUT"));
    FilterRecord record;
    ASSERT_TRUE(FilterRecords::Read(filterId, record));
    EXPECT_TRUE(record.pins.empty());
}

TEST_F(FilterMapperTest, RefusesRequestsItCannotKeepAndWritesNothing)
{
    REGFILTER2 registration = PluginRegistration();
    // Any non-null value serves here as a sentinel. The refused moniker request must reset it to
    // nullptr.
    IMoniker* moniker = reinterpret_cast<IMoniker*>(&registration);
    EXPECT_EQ(E_NOTIMPL,
              mapper2->RegisterFilter(filterId, u"Brivo Plug-In", &moniker, nullptr, nullptr, &registration));
    EXPECT_EQ(nullptr, moniker);
    EXPECT_EQ(E_POINTER, mapper2->RegisterFilter(filterId, u"Brivo Plug-In", nullptr, nullptr, nullptr, nullptr));
    registration.dwVersion = 3;
    EXPECT_EQ(E_INVALIDARG,
              mapper2->RegisterFilter(filterId, u"Brivo Plug-In", nullptr, nullptr, nullptr, &registration));
    REGFILTERPINS badPin = pluginPins[0];
    // A backslash separates key names in the store's paths, as testServerKey shows, so it is
    // refused in a pin name.
    WCHAR badName[] = u"In\\put";
    badPin.strName = badName;
    // This restores a valid version-1 registration, since the earlier case left dwVersion at 3.
    registration = PluginRegistration();
    registration.cPins = 1;
    registration.rgPins = &badPin;
    EXPECT_EQ(E_INVALIDARG,
              mapper2->RegisterFilter(filterId, u"Brivo Plug-In", nullptr, nullptr, nullptr, &registration));

    FilterRecord record;
    // None of the four refused calls may leave a record behind.
    EXPECT_FALSE(FilterRecords::Read(filterId, record));
}

TEST_F(FilterMapperTest, VersionTwoPinsTakeTheirDirectionAndFlagsFromTheFlagWord)
{
    const REGPINTYPES video = {&videoType, &GUID_NULL};
    // Each entry gives flags, instance count, type count, types, medium count, mediums and
    // category. The first pin renders and allows many; the second is an output that allows zero
    // and has no types.
    const REGFILTERPINS2 pins[] = {
        {REG_PINFLAG_B_RENDERER | REG_PINFLAG_B_MANY, 0, 1, &video, 0, nullptr, nullptr},
        {REG_PINFLAG_B_OUTPUT | REG_PINFLAG_B_ZERO, 0, 0, nullptr, 0, nullptr, nullptr},
    };
    REGFILTER2 registration{};
    registration.dwVersion = 2;
    registration.dwMerit = MERIT_NORMAL;
    registration.cPins2 = 2;
    registration.rgPins2 = pins;
    ASSERT_EQ(S_OK, mapper2->RegisterFilter(otherId, u"Renderer", nullptr, nullptr, nullptr, &registration));

    FilterRecord record;
    ASSERT_TRUE(FilterRecords::Read(otherId, record));
    ASSERT_EQ(2u, record.pins.size());
    // Version-2 pins carry no names, so the record names them by position from 1.
    EXPECT_EQ("Pin 1", record.pins[0].name);
    EXPECT_TRUE(record.pins[0].rendered && record.pins[0].many && !record.pins[0].output && !record.pins[0].zero);
    EXPECT_EQ("Pin 2", record.pins[1].name);
    EXPECT_TRUE(record.pins[1].output && record.pins[1].zero && !record.pins[1].rendered && !record.pins[1].many);
}

TEST_F(FilterMapperTest, EnumMatchingFiltersListsTheFiltersWhosePinsOfferWhatIsAsked)
{
    ASSERT_EQ(S_OK, RegisterPlugin());  // audio in, audio out, merit 0x200000
    const REGPINTYPES video = {&videoType, &GUID_NULL};
    const REGFILTERPINS2 rendererPin = {REG_PINFLAG_B_RENDERER, 0, 1, &video, 0, nullptr, nullptr};
    REGFILTER2 renderer{};
    renderer.dwVersion = 2;
    renderer.dwMerit = MERIT_NORMAL;
    renderer.cPins2 = 1;
    renderer.rgPins2 = &rendererPin;
    ASSERT_EQ(S_OK, mapper2->RegisterFilter(otherId, u"Video Renderer", nullptr, nullptr, nullptr, &renderer));

    const std::u16string plugin = u"Brivo Plug-In";
    const std::u16string video_renderer = u"Video Renderer";
    struct Case {
        const char* query;
        DWORD merit;
        BOOL inputNeeded;
        CLSID inMajor;
        BOOL render;
        BOOL outputNeeded;
        CLSID outMajor;
        std::vector<std::u16string> expected;
    } cases[] = {
        {"anything", 0, FALSE, GUID_NULL, FALSE, FALSE, GUID_NULL, {plugin, video_renderer}},
        {"merit of at least normal", MERIT_NORMAL, FALSE, GUID_NULL, FALSE, FALSE, GUID_NULL, {video_renderer}},
        {"merit of exactly do-not-use",
         MERIT_DO_NOT_USE,
         FALSE,
         GUID_NULL,
         FALSE,
         FALSE,
         GUID_NULL,
         {plugin, video_renderer}},
        {"audio input", 0, TRUE, MEDIATYPE_Audio, FALSE, FALSE, GUID_NULL, {plugin}},
        {"video input", 0, TRUE, videoType, FALSE, FALSE, GUID_NULL, {video_renderer}},
        {"a rendered input", 0, TRUE, GUID_NULL, TRUE, FALSE, GUID_NULL, {video_renderer}},
        {"rendering without an input asked for", 0, FALSE, GUID_NULL, TRUE, FALSE, GUID_NULL, {plugin, video_renderer}},
        {"any output", 0, FALSE, GUID_NULL, FALSE, TRUE, GUID_NULL, {plugin}},
        {"audio in and audio out", 0, TRUE, MEDIATYPE_Audio, FALSE, TRUE, MEDIATYPE_Audio, {plugin}},
        {"video output", 0, FALSE, GUID_NULL, FALSE, TRUE, videoType, {}},
    };
    for (const Case& c : cases) {
        // A registered subtype of GUID_NULL matches the asked PCM subtype.
        EXPECT_EQ(c.expected, Matching(c.merit, c.inputNeeded, c.inMajor, MEDIASUBTYPE_PCM, c.render, c.outputNeeded,
                                       c.outMajor, GUID_NULL))
            << c.query;
    }
}

TEST_F(FilterMapperTest, TheFilterListCountsSkipsResetsAndClones)
{
    ASSERT_EQ(S_OK, RegisterPlugin());
    ASSERT_EQ(S_OK, mapper->RegisterFilter(otherId, u"Other", MERIT_NORMAL));
    IEnumRegFilters* list = nullptr;
    ASSERT_EQ(S_OK,
              mapper->EnumMatchingFilters(&list, 0, FALSE, GUID_NULL, GUID_NULL, FALSE, FALSE, GUID_NULL, GUID_NULL));
    REGFILTER* filters[3] = {};
    // 99 is overwritten, showing that fetched reports the true count of 2 when 3 were asked for.
    ULONG fetched = 99;
    EXPECT_EQ(S_FALSE, list->Next(3, filters, &fetched)) << "two of three";
    EXPECT_EQ(2u, fetched);
    EXPECT_TRUE(IsEqualGUID(filterId, filters[0]->Clsid));
    EXPECT_EQ(std::u16string(u"Other"), std::u16string(filters[1]->Name));
    CoTaskMemFree(filters[0]);
    CoTaskMemFree(filters[1]);

    // With more than one filter asked for, a null fetched pointer is refused. With one, as the
    // clone shows below, it is allowed.
    EXPECT_EQ(E_POINTER, list->Next(2, filters, nullptr));
    EXPECT_EQ(S_OK, list->Reset());
    // After Reset and Skip(1) the list stands at its second and last filter.
    EXPECT_EQ(S_OK, list->Skip(1));
    IEnumRegFilters* clone = nullptr;
    ASSERT_EQ(S_OK, list->Clone(&clone));
    // Only one filter remains, so skipping two reports S_FALSE. The clone keeps its own position,
    // which this Skip does not move.
    EXPECT_EQ(S_FALSE, list->Skip(2));
    ASSERT_EQ(S_OK, clone->Next(1, filters, nullptr)) << "the clone starts where the list was";
    EXPECT_TRUE(IsEqualGUID(otherId, filters[0]->Clsid));
    CoTaskMemFree(filters[0]);
    EXPECT_EQ(0u, clone->Release());
    EXPECT_EQ(0u, list->Release());
}

TEST_F(FilterMapperTest, RecordsOfAnotherCategoryOrInstanceStayApart)
{
    const CLSID category = otherId;
    REGFILTER2 registration = PluginRegistration();
    ASSERT_EQ(S_OK,
              mapper2->RegisterFilter(filterId, u"In a category", nullptr, &category, u"Instance A", &registration));
    FilterRecord record;
    EXPECT_FALSE(FilterRecords::Read(filterId, record)) << "not in the legacy category";
    // Removal needs the same category and instance name that were registered; a null instance does
    // not match "Instance A".
    EXPECT_EQ(fileNotFound, mapper2->UnregisterFilter(&category, nullptr, filterId)) << "another instance name";
    EXPECT_EQ(S_OK, mapper2->UnregisterFilter(&category, u"Instance A", filterId));
}

}  // namespace
