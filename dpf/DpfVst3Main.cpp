// DPF's plug-in main file built for VST3, its GetPluginFactory renamed to
// corvane_dpf_vst3_factory and kept inside the module: the module exports
// Vst3Entry.cpp's GetPluginFactory, which hands out Vst3FactoryGuard's factory over this
// one. DPF's module entry and exit functions are exported as DPF declares them. DPF's
// sources are included as installed.
#include <src/DistrhoDefines.h>

#if defined(_WIN32)
// DPF marks its entries dllexport, which a .def file cannot take away; DPF's .def file
// exports the entries by name (GetPluginFactory is Vst3Entry.cpp's).
#undef DISTRHO_PLUGIN_EXPORT
#define DISTRHO_PLUGIN_EXPORT extern "C"
#endif
// Elsewhere DPF's export list keeps the renamed function local.
#define GetPluginFactory corvane_dpf_vst3_factory

#include <DistrhoPluginMain.cpp>
