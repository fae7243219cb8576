// Compiled into each plug-in DLL (not into corvex_host, so the linker always keeps it): the
// exported, undecorated entry point the host looks up by name.
#include <cstdint>

#include "host/deliverables.h"
#include "host/plugin_entry.h"

// corvex_add_plugin names the DLL's entry in host/deliverables.cpp.
#ifndef CORVEX_PLUGIN_TARGET
#error "CORVEX_PLUGIN_TARGET must name the plug-in (corvex_add_plugin defines it)"
#endif

extern "C" __declspec(dllexport) void PluginMain(std::int16_t selector, void* filter_record,
                                                 std::intptr_t* data, std::int16_t* result) {
    const corvex::host::Deliverable* deliverable =
        corvex::host::FindDeliverable(CORVEX_PLUGIN_TARGET);
    corvex::host::EntryOptions options;
    options.prepare_sets_space = deliverable == nullptr || deliverable->prepare_sets_space;
    corvex::host::RunPluginMain(selector, filter_record, data, result, options);
}
