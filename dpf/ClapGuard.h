// One CLAP plug-in as the host holds it: DPF's instance behind a clap_plugin_t of the
// module's own, whose calls check what DPF takes from the host unchecked.
#pragma once

#include <clap/ext/params.h>
#include <clap/plugin.h>

#include <cstdint>

namespace corvane {

// What the guard checks before DPF sees a call (DPF's code is the installed package's):
// - process: the block reaches DPF in pieces that end where a parameter event is due, each
//   with the events due in it, so that a change lands on its frame (DPF applies events at
//   the start of its call); the host's input events reach DPF without the parameter events whose id is
//   past the parameter count (DPF writes its cache at the id unchecked); a block with more
//   audio channels than the plug-in's ports, or a missing buffer, is refused with
//   CLAP_PROCESS_ERROR (DPF fills fixed arrays of channel pointers before it checks).
// - the params extension: ids and indices past the parameter count, and null pointers
//   where DPF writes or reads, are refused (false); flush's events are filtered as
//   process's are.
// - get_extension with a null id answers null.
// Everything else is DPF's own function, called with DPF's instance. The host's pointer
// carries DPF's plugin_data, so DPF's other extensions work when the host calls them with
// it. Nothing here allocates or locks on the audio thread.
class ClapGuard {
public:
    // Takes `dpfPlugin`, just made by DPF's factory: the host holds Plugin() from then on
    // and destroys both through it. Any thread the host creates plug-ins on.
    explicit ClapGuard(const clap_plugin_t* dpfPlugin);
    ClapGuard(const ClapGuard&) = delete;
    ClapGuard& operator=(const ClapGuard&) = delete;

    const clap_plugin_t* Plugin() const { return &plugin; }

private:
    static ClapGuard& Of(const clap_plugin_t* plugin);

    static bool Init(const clap_plugin_t* plugin);
    static void Destroy(const clap_plugin_t* plugin);
    static bool Activate(const clap_plugin_t* plugin, double rate, std::uint32_t minFrames, std::uint32_t maxFrames);
    static void Deactivate(const clap_plugin_t* plugin);
    static bool StartProcessing(const clap_plugin_t* plugin);
    static void StopProcessing(const clap_plugin_t* plugin);
    static void Reset(const clap_plugin_t* plugin);
    static clap_process_status Process(const clap_plugin_t* plugin, const clap_process_t* process);
    static const void* GetExtension(const clap_plugin_t* plugin, const char* id);
    static void OnMainThread(const clap_plugin_t* plugin);

    static std::uint32_t ParamCount(const clap_plugin_t* plugin);
    static bool ParamInfo(const clap_plugin_t* plugin, std::uint32_t index, clap_param_info_t* info);
    static bool ParamValue(const clap_plugin_t* plugin, clap_id id, double* value);
    static bool ValueToText(const clap_plugin_t* plugin, clap_id id, double value, char* text, std::uint32_t size);
    static bool TextToValue(const clap_plugin_t* plugin, clap_id id, const char* text, double* value);
    static void Flush(const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out);

    static const clap_plugin_params_t params;

    // The first member: Of() finds the guard from the pointer the host holds.
    clap_plugin_t plugin;
    const clap_plugin_t* dpf;
    const clap_plugin_params_t* dpfParams;
    std::uint32_t paramCount;
};

}  // namespace corvane
