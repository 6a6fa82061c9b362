// The filtered view of a CLAP host's input events.
#include "dpf/ClapEventFilter.h"

namespace corvane {

namespace {

// What the view hands out for an index whose event the host's list no longer has (a list
// that changed during the call): an event of no space or type DPF knows, which it skips.
const clap_event_header_t noEvent = {sizeof(clap_event_header_t), 0, UINT16_MAX, UINT16_MAX, 0};

}  // namespace

ClapEventFilter::ClapEventFilter(const clap_input_events_t* source, std::uint32_t paramCount, std::uint32_t from,
                                 std::uint32_t to)
    : source(source), paramCount(paramCount), from(from), to(to), list{this, Size, Get}
{
    if (source == nullptr) return;
    sourceSize = source->size(source);
    for (std::uint32_t i = 0; i < sourceSize; ++i)
        if (Kept(source->get(source, i))) ++keptCount;
}

std::uint32_t ClapEventFilter::NextChange(const clap_input_events_t* source, std::uint32_t paramCount,
                                          std::uint32_t after, std::uint32_t frames)
{
    std::uint32_t next = frames;
    if (source == nullptr) return next;
    const ClapEventFilter parameters(nullptr, paramCount);
    const std::uint32_t size = source->size(source);
    for (std::uint32_t i = 0; i < size; ++i) {
        const clap_event_header_t* event = source->get(source, i);
        if (event == nullptr || event->type != CLAP_EVENT_PARAM_VALUE || !parameters.Kept(event)) continue;
        if (event->time > after && event->time < next) next = event->time;
    }
    return next;
}

bool ClapEventFilter::Kept(const clap_event_header_t* event) const
{
    if (event == nullptr) return false;
    if (event->time < from || event->time >= to) return false;
    if (event->type != CLAP_EVENT_PARAM_VALUE) return true;
    // DPF reads the type alone, whatever the event space: so does the filter.
    if (event->size != sizeof(clap_event_param_value_t)) return false;
    return reinterpret_cast<const clap_event_param_value_t*>(event)->param_id < paramCount;
}

const clap_event_header_t* ClapEventFilter::KeptAt(std::uint32_t index)
{
    if (index >= keptCount) return &noEvent;
    // Onward from the last event handed out when the index is at or past it, else
    // from the start.
    std::uint32_t kept = 0, at = 0;
    if (cursorValid && index >= cursorKept) {
        kept = cursorKept;
        at = cursorSource;
    }
    for (; at < sourceSize; ++at) {
        const clap_event_header_t* event = source->get(source, at);
        if (!Kept(event)) continue;
        if (kept == index) {
            cursorKept = kept;
            cursorSource = at;
            cursorValid = true;
            return event;
        }
        ++kept;
    }
    return &noEvent;
}

std::uint32_t ClapEventFilter::Size(const clap_input_events_t* list)
{
    return static_cast<const ClapEventFilter*>(list->ctx)->keptCount;
}

const clap_event_header_t* ClapEventFilter::Get(const clap_input_events_t* list, std::uint32_t index)
{
    return static_cast<ClapEventFilter*>(list->ctx)->KeptAt(index);
}

}  // namespace corvane
