#pragma once

#include "host/host_image.h"

// Provided by each plug-in DLL (exactly one definition of each per DLL); the shared entry point
// in corvex_host calls them.
namespace corvex::host {

// Creates the plug-in's dialog over `image`, shows it modally and frees it. Returns the modal
// result: kModalResultOk when the output was written, kModalResultCancel otherwise.
int RunPluginDialog(const HostImage& image);

// Shows the plug-in's About box (the host's about selector).
void ShowAboutBox();

}  // namespace corvex::host
