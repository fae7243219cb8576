// The denoise plug-in's dialog and About box for the shared entry point.
#include <new>

#include "host/plugin_dialog.h"
#include "platform/parallel_for.h"
#include "plugins/Denoise/dct_denoise_form.h"
#include "ui/about_form.h"

namespace corvex::host {

int RunPluginDialog(const HostImage& image) {
    // The shared pool's helper threads, once started, live until the module is unloaded,
    // and each holds a reference to the module: the host's FreeLibrary then leaves the
    // DLL loaded, and at process exit the pool waits for threads the system has already
    // ended, so the host hangs. Until the pool can be shut down when the dialog closes,
    // the plug-in's jobs run on their worker thread alone.
    SetParallelThreadCount(1);
    int result = kModalResultCancel;
    {
        denoise::TfrmDCTDenoise dialog(image);
        result = dialog.ShowModal();
        // The entry point turns this into memory-full and tells the user.
        if (dialog.OutOfMemory()) throw std::bad_alloc();
    }
    return result;
}

void ShowAboutBox() { ui::ShowAboutBox(); }

}  // namespace corvex::host
