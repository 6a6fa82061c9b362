// A view of a CLAP host's input events without the parameter events that name no
// parameter of the plug-in, handed to DPF in place of the host's list.
#pragma once

#include <clap/events.h>

#include <cstdint>

namespace corvane {

// DPF stores a parameter event's value at its id unchecked, so an event whose id is at
// or past the parameter count writes out of bounds. The view passes on every other
// event, in order, as the host's list gives it, and drops those: a parameter-value event
// whose id is out of range or whose size is not its type's (DPF skips those itself), and
// any null event. It copies nothing and allocates nothing: the host's list is read
// through, with a cursor that makes a pass in order cost one read of the host's list.
// A view may also keep only the events due in a span of the block's frames [from, to),
// for a block rendered in pieces. Used on the thread of the call it is made for; lives
// for that call.
class ClapEventFilter {
public:
    ClapEventFilter(const clap_input_events_t* source, std::uint32_t paramCount, std::uint32_t from = 0,
                    std::uint32_t to = UINT32_MAX);

    // The frame after `after` and before `frames` at which the first parameter event that
    // the view keeps is due, or `frames` when there is none.
    static std::uint32_t NextChange(const clap_input_events_t* source, std::uint32_t paramCount, std::uint32_t after,
                                    std::uint32_t frames);
    ClapEventFilter(const ClapEventFilter&) = delete;
    ClapEventFilter& operator=(const ClapEventFilter&) = delete;

    // The view, or null where the host gave no list.
    const clap_input_events_t* Events() const { return source != nullptr ? &list : nullptr; }

private:
    static std::uint32_t Size(const clap_input_events_t* list);
    static const clap_event_header_t* Get(const clap_input_events_t* list, std::uint32_t index);

    bool Kept(const clap_event_header_t* event) const;
    const clap_event_header_t* KeptAt(std::uint32_t index);

    const clap_input_events_t* source;
    std::uint32_t paramCount;
    std::uint32_t from;
    std::uint32_t to;
    std::uint32_t sourceSize = 0;
    std::uint32_t keptCount = 0;
    // The last event handed out: its index in the view and in the host's list.
    std::uint32_t cursorKept = 0;
    std::uint32_t cursorSource = 0;
    bool cursorValid = false;
    clap_input_events_t list;
};

}  // namespace corvane
