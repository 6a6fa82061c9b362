// What DPF asks of the plug-in at compile time: names, identifiers, the audio
// layout and the features used. DPF's sources include this file by this name.
#pragma once

#ifndef CORVANE_DPF_URI
#error "CORVANE_DPF_URI, CORVANE_DPF_CLAP_ID and CORVANE_DPF_MAKER must be given (the build passes them)"
#endif

#define DISTRHO_PLUGIN_BRAND CORVANE_DPF_MAKER
#define DISTRHO_PLUGIN_NAME "Corvane"
#define DISTRHO_PLUGIN_URI CORVANE_DPF_URI
#define DISTRHO_PLUGIN_CLAP_ID CORVANE_DPF_CLAP_ID

// Two inputs and two outputs, grouped as one stereo bus each way.
#define DISTRHO_PLUGIN_NUM_INPUTS 2
#define DISTRHO_PLUGIN_NUM_OUTPUTS 2

// No editor: hosts show their own controls for the parameters.
#define DISTRHO_PLUGIN_HAS_UI 0
// run() allocates nothing and takes no lock.
#define DISTRHO_PLUGIN_IS_RT_SAFE 1
// The state extensions: the values of the parameters are the whole state. Without
// this DPF's CLAP module offers no state extension, and a CLAP host saves nothing.
#define DISTRHO_PLUGIN_WANT_STATE 1

#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|Spatial|Stereo"
#define DISTRHO_PLUGIN_CLAP_FEATURES "audio-effect", "stereo", "utility"
