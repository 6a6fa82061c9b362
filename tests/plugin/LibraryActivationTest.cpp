// The loadable library as a host meets it: registered by the registration tool in a
// registry of its own, created by class id alone through COM activation, streamed
// through, released, unloaded, and unregistered. The program links none of the
// filter's code: everything it knows of the library is the class id.
#include "platform/dshow.h"
#include "platform/registry.h"
#include "posix/RegistryStore.h"
#include "support/CaptureSink.h"
#include "support/FilterPins.h"
#include "support/TempRegistry.h"
#include "support/TestFilter.h"
#include "support/WaveTypes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvane;

namespace {

constexpr CLSID filterId = {0xD279BAC6, 0xEC61, 0x4130, {0xAB, 0xA4, 0x23, 0xD7, 0x74, 0x84, 0x6F, 0x60}};
constexpr char filterKey[] = "CLSID\\{D279BAC6-EC61-4130-ABA4-23D774846F60}";
constexpr char pageKey[] = "CLSID\\{4C2B3C5C-DA5B-4F44-A921-DE74FA588FB8}";
constexpr char hostKey[] = "CakewalkPlugIns\\{D279BAC6-EC61-4130-ABA4-23D774846F60}";

std::string LibraryPath() { return std::filesystem::canonical(BRIVO_LIBRARY).string(); }

// Whether the library is mapped into this process, asked without loading it.
bool LibraryLoaded()
{
    void* handle = ::dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    ::dlclose(handle);
    return true;
}

// The file that holds the code of a COM object (its first vtable entry).
std::string FileOfObject(IUnknown* object)
{
    void* const* vtable = *reinterpret_cast<void* const* const*>(object);
    Dl_info info = {};
    if (::dladdr(vtable[0], &info) == 0 || info.dli_fname == nullptr) return "<unknown>";
    return std::filesystem::canonical(info.dli_fname).string();
}

// The registration tool on the library; its exit code.
int Regsvr(const std::string& options)
{
    const std::string command = std::string(REGSVR_PROGRAM) + " " + options + " " + BRIVO_LIBRARY;
    return std::system(command.c_str());
}

bool KeyExists(const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, name, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

std::string DefaultValue(const std::string& keyName)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing>";
    char data[1024] = {};
    DWORD type = 0;
    DWORD length = sizeof(data) - 1;
    const LONG code = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &length);
    RegCloseKey(key);
    return code == ERROR_SUCCESS && type == REG_SZ ? std::string(data) : "<missing>";
}

// Sends interleaved floats from the source's output pin in one buffer.
HRESULT Push(TestFilter& source, const std::vector<float>& samples)
{
    IMediaSample* sample = nullptr;
    HRESULT hr = source.output.ObtainBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    BYTE* data = nullptr;
    hr = sample->GetPointer(&data);
    if (SUCCEEDED(hr)) {
        std::memcpy(data, samples.data(), samples.size() * sizeof(float));
        hr = sample->SetActualDataLength(static_cast<LONG>(samples.size() * sizeof(float)));
    }
    if (SUCCEEDED(hr)) hr = source.output.DeliverSample(sample);
    sample->Release();
    return hr;
}

class LibraryActivation : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(LibraryLoaded()) << "the program must not load the library itself";
        ASSERT_EQ(S_OK, CoInitialize(nullptr));
    }
    void TearDown() override { CoUninitialize(); }

    TempRegistry registry;
};

}  // namespace

TEST_F(LibraryActivation, AnUnregisteredClassIsNotFound)
{
    IBaseFilter* filter = nullptr;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(filterId, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                                    reinterpret_cast<void**>(&filter)));
    EXPECT_EQ(nullptr, filter);
    EXPECT_FALSE(LibraryLoaded());
}

TEST_F(LibraryActivation, RegisteredLibraryIsCreatedByClassIdStreamsTheDefaultMixAndUnloadsWhenReleased)
{
    ASSERT_EQ(0, Regsvr("/s"));
    EXPECT_EQ(LibraryPath(), DefaultValue(std::string(filterKey) + "\\InprocServer32"));

    IBaseFilter* filter = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(filterId, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     reinterpret_cast<void**>(&filter)));
    ASSERT_NE(nullptr, filter);
    EXPECT_TRUE(LibraryLoaded());
    EXPECT_EQ(LibraryPath(), FileOfObject(filter)) << "the filter's code must come from the loaded library";

    // Source -> filter -> capture sink, stereo 32-bit float at 44.1 kHz.
    TestFilter* source = TestFilter::New();
    CaptureSink* sink = CaptureSink::New();
    const MediaTypeRecord type = WaveType(2);
    source->output.proposals = {type};
    source->output.sizeRequest = ALLOCATOR_PROPERTIES{2, 64 * 1024, 1, 0};
    IPin* filterIn = PinOf(filter, PINDIR_INPUT);
    IPin* filterOut = PinOf(filter, PINDIR_OUTPUT);
    ASSERT_NE(nullptr, filterIn);
    ASSERT_NE(nullptr, filterOut);
    ASSERT_EQ(S_OK, source->output.Connect(filterIn, &type));
    ASSERT_EQ(S_OK, filterOut->Connect(sink->input.PinInterface(), nullptr));

    // Downstream first, as a graph changes state.
    ASSERT_EQ(S_OK, sink->Pause());
    ASSERT_EQ(S_OK, filter->Pause());
    ASSERT_EQ(S_OK, source->Pause());
    ASSERT_EQ(S_OK, sink->Run(0));
    ASSERT_EQ(S_OK, filter->Run(0));
    ASSERT_EQ(S_OK, source->Run(0));

    // Left and right on different slopes so that a swapped or unmixed channel shows.
    constexpr int frames = 256;
    std::vector<float> input;
    for (int k = 0; k < frames; ++k) {
        input.push_back(0.5f - 0.003f * static_cast<float>(k));
        input.push_back(0.001f * static_cast<float>(k) - 0.2f);
    }
    ASSERT_EQ(S_OK, Push(*source, input));

    // The default settings send a fifth of each channel across: 0.8 L + 0.2 R, 0.2 L + 0.8 R.
    ASSERT_EQ(input.size(), sink->audio.size());
    for (std::size_t k = 0; k < input.size(); k += 2) {
        const float left = input[k];
        const float right = input[k + 1];
        EXPECT_NEAR(0.8f * left + 0.2f * right, sink->audio[k], 1e-6f) << "frame " << k / 2;
        EXPECT_NEAR(0.2f * left + 0.8f * right, sink->audio[k + 1], 1e-6f) << "frame " << k / 2;
    }

    EXPECT_EQ(S_OK, sink->Stop());
    EXPECT_EQ(S_OK, filter->Stop());
    EXPECT_EQ(S_OK, source->Stop());
    EXPECT_EQ(S_OK, source->output.Disconnect());
    EXPECT_EQ(S_OK, filterIn->Disconnect());
    EXPECT_EQ(S_OK, filterOut->Disconnect());
    EXPECT_EQ(S_OK, sink->input.Disconnect());
    filterIn->Release();
    filterOut->Release();
    source->Release();
    sink->Release();

    // Still in use: the library must stay.
    CoFreeUnusedLibraries();
    EXPECT_TRUE(LibraryLoaded());

    EXPECT_EQ(0u, filter->Release());
    CoFreeUnusedLibraries();
    EXPECT_FALSE(LibraryLoaded());

    // Unregistering removes the class keys and the host's plug-in key; the class is then unknown.
    ASSERT_EQ(0, Regsvr("/u /s"));
    EXPECT_FALSE(KeyExists(filterKey));
    EXPECT_FALSE(KeyExists(pageKey));
    EXPECT_FALSE(KeyExists(hostKey));
    filter = nullptr;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(filterId, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                                    reinterpret_cast<void**>(&filter)));
    EXPECT_FALSE(LibraryLoaded());
}

TEST_F(LibraryActivation, AHeldClassFactoryOrServerLockKeepsTheLibraryLoaded)
{
    ASSERT_EQ(0, Regsvr("/s"));

    IClassFactory* factory = nullptr;
    ASSERT_EQ(S_OK, CoGetClassObject(filterId, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                     reinterpret_cast<void**>(&factory)));
    CoFreeUnusedLibraries();
    EXPECT_TRUE(LibraryLoaded()) << "a factory is alive";

    ASSERT_EQ(S_OK, factory->LockServer(TRUE));
    factory->Release();
    CoFreeUnusedLibraries();
    EXPECT_TRUE(LibraryLoaded()) << "the server lock is held";

    ASSERT_EQ(S_OK, CoGetClassObject(filterId, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                     reinterpret_cast<void**>(&factory)));
    ASSERT_EQ(S_OK, factory->LockServer(FALSE));
    factory->Release();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(LibraryLoaded());

    EXPECT_EQ(0, Regsvr("/u /s"));
}

namespace {

constexpr char mapperKey[] =
    "CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\{D279BAC6-EC61-4130-ABA4-23D774846F60}";

// Which parts of a registration the registry holds, read under the store's lock so that
// the four answers describe one moment: "1111" registered, "0000" not, anything else half.
std::string RegistrationParts()
{
    RegistryStore& store = RegistryStore::Current();
    if (store.Hold() != ERROR_SUCCESS) return "<no lock>";
    std::string parts;
    for (const std::string& key :
         {std::string(filterKey) + "\\InprocServer32", std::string(pageKey) + "\\InprocServer32", std::string(hostKey),
          std::string(mapperKey)})
        parts += KeyExists(key.c_str()) ? '1' : '0';
    store.Release();
    return parts;
}

}  // namespace

TEST_F(LibraryActivation, RegistrationsAndUnregistrationsRacingInManyProcessesNeverLeaveHalfARegistration)
{
    ASSERT_EQ(0, Regsvr("/s"));
    ASSERT_EQ("1111", RegistrationParts());
    ASSERT_EQ(0, Regsvr("/u /s"));
    ASSERT_EQ("0000", RegistrationParts());

    constexpr int rounds = 3;
    constexpr int eachKind = 10;
    for (int round = 0; round < rounds; ++round) {
        std::vector<pid_t> tools;
        for (int i = 0; i < 2 * eachKind; ++i) {
            const pid_t child = ::fork();
            ASSERT_NE(-1, child);
            if (child == 0) {
                const char* unregister = i % 2 == 1 ? "/u" : "/s";
                ::execl(REGSVR_PROGRAM, REGSVR_PROGRAM, unregister, "/s", BRIVO_LIBRARY, static_cast<char*>(nullptr));
                ::_exit(127);
            }
            tools.push_back(child);
        }
        // Look while they run, and once all have ended.
        std::vector<std::string> seen;
        for (std::size_t ended = 0; ended < tools.size();) {
            const std::string parts = RegistrationParts();
            if (parts != "1111" && parts != "0000") seen.push_back(parts);
            for (pid_t& tool : tools) {
                int status = 0;
                if (tool > 0 && ::waitpid(tool, &status, WNOHANG) == tool) {
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
                    tool = 0;
                    ++ended;
                }
            }
        }
        const std::string last = RegistrationParts();
        EXPECT_TRUE(last == "1111" || last == "0000") << "round " << round << " ended with " << last;
        EXPECT_TRUE(seen.empty()) << "round " << round << " showed " << seen.size() << " half registrations, first "
                                  << (seen.empty() ? "" : seen.front());
    }
}
