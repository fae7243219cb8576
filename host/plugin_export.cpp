// Compiled into each plug-in DLL (not into corvex_host, so the linker always keeps it): the
// exported, undecorated entry point the host looks up by name.
#include <cstdint>

#include "host/plugin_entry.h"

#ifndef CORVEX_PREPARE_SETS_SPACE
#define CORVEX_PREPARE_SETS_SPACE 1
#endif

extern "C" __declspec(dllexport) void PluginMain(std::int16_t selector, void* filter_record,
                                                 std::intptr_t* data, std::int16_t* result) {
    corvex::host::EntryOptions options;
    options.prepare_sets_space = CORVEX_PREPARE_SETS_SPACE != 0;
    corvex::host::RunPluginMain(selector, filter_record, data, result, options);
}
