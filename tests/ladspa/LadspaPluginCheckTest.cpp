// The LADSPA shared object through a plug-in manager's check, in the order of calls
// logged from Audacity 3.2's (a logging plug-in that forwarded every call to this
// one): the file is opened with RTLD_DEEPBIND and asked for descriptor after
// descriptor until it answers null; for each descriptor the file is opened a second
// time, without RTLD_DEEPBIND, and the descriptor read through that handle; both
// handles are closed, and a rescan does it all again. The check makes no instance.
#include "effect/PluginPorts.h"

#include <ladspa.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

using namespace corvane;

namespace {

// The sanitizer runtimes refuse RTLD_DEEPBIND (it would bind the library past their
// interceptors); their builds open the file without it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int deepBind = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr int deepBind = 0;
#else
constexpr int deepBind = RTLD_DEEPBIND;
#endif
#else
constexpr int deepBind = RTLD_DEEPBIND;
#endif

LADSPA_Descriptor_Function EntryOf(void* library)
{
    return reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(library, "ladspa_descriptor"));
}

// What the check reads of a descriptor: its identity, and every port's kind and name.
void ExpectWholeDescriptor(const LADSPA_Descriptor& d)
{
    EXPECT_EQ(d.UniqueID, 7977670ul);
    EXPECT_STREQ(d.Label, "corvane");
    ASSERT_EQ(d.PortCount, pluginPortCount);
    int audioIn = 0, audioOut = 0, controlIn = 0;
    for (unsigned long p = 0; p < d.PortCount; ++p) {
        ASSERT_NE(d.PortNames[p], nullptr) << p;
        EXPECT_FALSE(std::string(d.PortNames[p]).empty()) << p;
        const LADSPA_PortDescriptor kind = d.PortDescriptors[p];
        if (LADSPA_IS_PORT_AUDIO(kind)) ++(LADSPA_IS_PORT_INPUT(kind) ? audioIn : audioOut);
        else if (LADSPA_IS_PORT_CONTROL(kind) && LADSPA_IS_PORT_INPUT(kind)) ++controlIn;
    }
    EXPECT_EQ(audioIn, 2);
    EXPECT_EQ(audioOut, 2);
    EXPECT_EQ(controlIn, static_cast<int>(paramCount));
}

TEST(LadspaPluginCheck, EveryScanOfTheOpenedFileFindsOneWholeDescriptor)
{
    for (int scan = 0; scan < 3; ++scan) {
        void* outer = dlopen(CORVANE_LADSPA_BINARY, RTLD_NOW | RTLD_LOCAL | deepBind);
        ASSERT_NE(outer, nullptr) << dlerror();
        const LADSPA_Descriptor_Function entry = EntryOf(outer);
        ASSERT_NE(entry, nullptr);
        unsigned long index = 0;
        for (; entry(index) != nullptr; ++index) {
            void* inner = dlopen(CORVANE_LADSPA_BINARY, RTLD_NOW);
            ASSERT_NE(inner, nullptr) << dlerror();
            const LADSPA_Descriptor* read = EntryOf(inner)(index);
            ASSERT_NE(read, nullptr) << "scan " << scan;
            EXPECT_EQ(read, entry(index)) << "one descriptor through both handles";
            ExpectWholeDescriptor(*read);
            dlclose(inner);
        }
        EXPECT_EQ(index, 1ul) << "scan " << scan;
        dlclose(outer);
    }
}

}  // namespace
