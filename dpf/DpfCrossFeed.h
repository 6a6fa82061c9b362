// One instance of the VST3 and CLAP plug-ins (built with DPF): the parameters as
// the host last set them and the effect's state.
#pragma once

#include "effect/ParamTable.h"
#include "effect/PlanarCrossFeed.h"

#include <DistrhoPlugin.hpp>

#include <atomic>
#include <cstdint>

namespace corvane {

// The DPF plug-in class over PlanarCrossFeed. DPF's format wrappers call
// setParameterValue from the host's audio thread (changes in a process call) and
// from its main thread (the edit controller, restoring a saved state), so the
// values live in atomics that run() reads once per block, as the LV2 plug-in reads
// its control ports. The parameter that bypasses carries DPF's bypass
// designation: the host's own bypass drives it, 1 bypassing, as the parameter's
// display value does. run() allocates nothing and takes no lock.
class DpfCrossFeed : public DISTRHO::Plugin {
public:
    DpfCrossFeed();

protected:
    const char* getLabel() const override;
    const char* getDescription() const override;
    const char* getMaker() const override;
    const char* getHomePage() const override;
    const char* getLicense() const override;
    uint32_t getVersion() const override;
    int64_t getUniqueId() const override;

    // Called once per audio port and parameter while DPF builds its tables.
    void initAudioPort(bool input, uint32_t index, DISTRHO::AudioPort& port) override;
    void initParameter(uint32_t index, DISTRHO::Parameter& parameter) override;

    // Any thread. The value is held to the parameter's range (a NaN is ignored);
    // the next run() glides to it.
    float getParameterValue(uint32_t index) const override;
    void setParameterValue(uint32_t index, float value) override;

    // The plug-in keeps no state besides its parameters, which DPF saves itself.
    void setState(const char* key, const char* value) override;

    // Not real-time: the next run() takes the values as they are, without a glide.
    void activate() override;
    // Not real-time: the effect starts over at the new rate with the values held.
    void sampleRateChanged(double newSampleRate) override;

    // The host's audio thread. Real-time safe.
    void run(const float** inputs, float** outputs, uint32_t frames) override;

private:
    static_assert(std::atomic<float>::is_always_lock_free, "parameter values must be lock-free");

    std::atomic<float> values[paramCount];
    PlanarCrossFeed effect;
};

}  // namespace corvane
