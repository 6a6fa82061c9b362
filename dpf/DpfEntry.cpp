// The function DPF's format wrappers call to make an instance of the plug-in.
#include "dpf/DpfCrossFeed.h"

START_NAMESPACE_DISTRHO

Plugin* createPlugin() { return new corvane::DpfCrossFeed(); }

END_NAMESPACE_DISTRHO
