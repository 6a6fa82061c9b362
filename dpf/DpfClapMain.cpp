// DPF's plug-in main file built for CLAP, its entry renamed to corvane_dpf_clap_entry
// and kept inside the module: the module exports ClapEntry.cpp's clap_entry, which
// forwards to this one through ClapGuard. DPF's sources are included as installed.
#include <src/DistrhoDefines.h>

// DPF marks its entry for export (dllexport on Windows, where a .def file cannot take an
// export away); the renamed entry is an ordinary extern "C" symbol of the module.
#undef DISTRHO_PLUGIN_EXPORT
#define DISTRHO_PLUGIN_EXPORT extern "C"
#define CLAP_EXPORT
#define clap_entry corvane_dpf_clap_entry

#include <DistrhoPluginMain.cpp>
