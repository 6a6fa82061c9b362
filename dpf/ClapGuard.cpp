// The guarded CLAP plug-in: checks, then DPF's own functions.
#include "dpf/ClapGuard.h"

#include "dpf/ClapEventFilter.h"
#include "dpf/DistrhoPluginInfo.h"

#include <cstring>
#include <type_traits>

namespace corvane {

namespace {

// The host's audio buffers fit the plug-in's channels: DPF copies every channel pointer
// into arrays of DISTRHO_PLUGIN_NUM_INPUTS and _OUTPUTS before it counts them.
bool BuffersFit(const clap_audio_buffer_t* buffers, std::uint32_t count, std::uint32_t channels)
{
    if (count != 0 && buffers == nullptr) return false;
    std::uint32_t total = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (buffers[i].channel_count > channels - total) return false;
        if (buffers[i].channel_count != 0 && buffers[i].data32 == nullptr) return false;
        for (std::uint32_t j = 0; j < buffers[i].channel_count; ++j)
            if (buffers[i].data32[j] == nullptr) return false;
        total += buffers[i].channel_count;
    }
    return true;
}

// The most audio ports a side that a block is cut into pieces with, and the most pieces.
constexpr std::uint32_t maxPorts = 2;
constexpr int maxPieces = 64;

// One piece's view of the host's audio buffers: the same ports and channels, from a
// frame on. Lives on the stack for one call of DPF's process.
struct PieceBuffers {
    clap_audio_buffer_t ports[maxPorts];
    float* channels[maxPorts][DISTRHO_PLUGIN_NUM_INPUTS > DISTRHO_PLUGIN_NUM_OUTPUTS ? DISTRHO_PLUGIN_NUM_INPUTS
                                                                                     : DISTRHO_PLUGIN_NUM_OUTPUTS];

    // The buffers of `count` ports (already checked to fit) from frame `start` on.
    clap_audio_buffer_t* Of(const clap_audio_buffer_t* host, std::uint32_t count, std::uint32_t start)
    {
        for (std::uint32_t i = 0; i < count; ++i) {
            ports[i] = host[i];
            ports[i].data64 = nullptr;
            for (std::uint32_t j = 0; j < host[i].channel_count; ++j) channels[i][j] = host[i].data32[j] + start;
            ports[i].data32 = host[i].channel_count != 0 ? channels[i] : nullptr;
        }
        return ports;
    }
};

}  // namespace

const clap_plugin_params_t ClapGuard::params = {ParamCount, ParamInfo, ParamValue, ValueToText, TextToValue, Flush};

ClapGuard::ClapGuard(const clap_plugin_t* dpfPlugin)
    : plugin{dpfPlugin->desc, dpfPlugin->plugin_data, Init,  Destroy, Activate,     Deactivate,
             StartProcessing, StopProcessing,         Reset, Process, GetExtension, OnMainThread},
      dpf(dpfPlugin),
      dpfParams(static_cast<const clap_plugin_params_t*>(dpfPlugin->get_extension(dpfPlugin, CLAP_EXT_PARAMS))),
      paramCount(dpfParams != nullptr ? dpfParams->count(dpfPlugin) : 0)
{
}

ClapGuard& ClapGuard::Of(const clap_plugin_t* plugin)
{
    static_assert(std::is_standard_layout_v<ClapGuard>, "the host's pointer is the guard's first member");
    return *reinterpret_cast<ClapGuard*>(const_cast<clap_plugin_t*>(plugin));
}

bool ClapGuard::Init(const clap_plugin_t* plugin)
{
    const clap_plugin_t* dpf = Of(plugin).dpf;
    return dpf->init(dpf);
}

void ClapGuard::Destroy(const clap_plugin_t* plugin)
{
    ClapGuard* guard = &Of(plugin);
    const clap_plugin_t* dpf = guard->dpf;
    dpf->destroy(dpf);
    delete guard;
}

bool ClapGuard::Activate(const clap_plugin_t* plugin, double rate, std::uint32_t minFrames, std::uint32_t maxFrames)
{
    const clap_plugin_t* dpf = Of(plugin).dpf;
    return dpf->activate(dpf, rate, minFrames, maxFrames);
}

void ClapGuard::Deactivate(const clap_plugin_t* plugin)
{
    const clap_plugin_t* dpf = Of(plugin).dpf;
    dpf->deactivate(dpf);
}

bool ClapGuard::StartProcessing(const clap_plugin_t* plugin)
{
    const clap_plugin_t* dpf = Of(plugin).dpf;
    return dpf->start_processing(dpf);
}

void ClapGuard::StopProcessing(const clap_plugin_t* plugin)
{
    const clap_plugin_t* dpf = Of(plugin).dpf;
    dpf->stop_processing(dpf);
}

void ClapGuard::Reset(const clap_plugin_t* plugin)
{
    const clap_plugin_t* dpf = Of(plugin).dpf;
    dpf->reset(dpf);
}

clap_process_status ClapGuard::Process(const clap_plugin_t* plugin, const clap_process_t* process)
{
    const ClapGuard& guard = Of(plugin);
    if (process == nullptr) return CLAP_PROCESS_ERROR;
    if (process->frames_count != 0 &&
        (!BuffersFit(process->audio_inputs, process->audio_inputs_count, DISTRHO_PLUGIN_NUM_INPUTS) ||
         !BuffersFit(process->audio_outputs, process->audio_outputs_count, DISTRHO_PLUGIN_NUM_OUTPUTS)))
        return CLAP_PROCESS_ERROR;
    // DPF applies every event it is given at the start of the call, whatever its time:
    // the block goes to it in pieces that end where a parameter event is due, each with
    // the events due in it, so that a change lands on its own frame. Blocks with more
    // ports than the plug-in's, and the pieces past the most a block is cut into, go
    // whole (their changes land at the start of the last piece).
    const std::uint32_t frames = process->frames_count;
    const bool cuttable =
        frames != 0 && process->audio_inputs_count <= maxPorts && process->audio_outputs_count <= maxPorts;
    clap_process_status status = CLAP_PROCESS_CONTINUE;
    std::uint32_t start = 0;
    for (int piece = 1;; ++piece) {
        const std::uint32_t end = cuttable && piece < maxPieces
                                      ? ClapEventFilter::NextChange(process->in_events, guard.paramCount, start, frames)
                                      : frames;
        const ClapEventFilter filter(process->in_events, guard.paramCount, start, end < frames ? end : UINT32_MAX);
        clap_process_t part = *process;
        part.in_events = filter.Events();
        if (start == 0 && end == frames) return guard.dpf->process(guard.dpf, &part);
        PieceBuffers inputs, outputs;
        part.frames_count = end - start;
        if (part.steady_time >= 0) part.steady_time += start;
        part.audio_inputs = inputs.Of(process->audio_inputs, process->audio_inputs_count, start);
        part.audio_outputs = outputs.Of(process->audio_outputs, process->audio_outputs_count, start);
        status = guard.dpf->process(guard.dpf, &part);
        if (status == CLAP_PROCESS_ERROR || end == frames) return status;
        start = end;
    }
}

const void* ClapGuard::GetExtension(const clap_plugin_t* plugin, const char* id)
{
    const ClapGuard& guard = Of(plugin);
    if (id == nullptr) return nullptr;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return guard.dpfParams != nullptr ? &params : nullptr;
    return guard.dpf->get_extension(guard.dpf, id);
}

void ClapGuard::OnMainThread(const clap_plugin_t* plugin)
{
    const clap_plugin_t* dpf = Of(plugin).dpf;
    dpf->on_main_thread(dpf);
}

std::uint32_t ClapGuard::ParamCount(const clap_plugin_t* plugin) { return Of(plugin).paramCount; }

bool ClapGuard::ParamInfo(const clap_plugin_t* plugin, std::uint32_t index, clap_param_info_t* info)
{
    const ClapGuard& guard = Of(plugin);
    if (index >= guard.paramCount || info == nullptr) return false;
    return guard.dpfParams->get_info(guard.dpf, index, info);
}

bool ClapGuard::ParamValue(const clap_plugin_t* plugin, clap_id id, double* value)
{
    const ClapGuard& guard = Of(plugin);
    if (id >= guard.paramCount || value == nullptr) return false;
    return guard.dpfParams->get_value(guard.dpf, id, value);
}

bool ClapGuard::ValueToText(const clap_plugin_t* plugin, clap_id id, double value, char* text, std::uint32_t size)
{
    const ClapGuard& guard = Of(plugin);
    if (id >= guard.paramCount || text == nullptr || size == 0) return false;
    return guard.dpfParams->value_to_text(guard.dpf, id, value, text, size);
}

bool ClapGuard::TextToValue(const clap_plugin_t* plugin, clap_id id, const char* text, double* value)
{
    const ClapGuard& guard = Of(plugin);
    if (id >= guard.paramCount || text == nullptr || value == nullptr) return false;
    return guard.dpfParams->text_to_value(guard.dpf, id, text, value);
}

void ClapGuard::Flush(const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out)
{
    const ClapGuard& guard = Of(plugin);
    const ClapEventFilter filter(in, guard.paramCount);
    guard.dpfParams->flush(guard.dpf, filter.Events(), out);
}

}  // namespace corvane
