// The Multiscale Sharpen plug-in's dialog and About box for the shared entry
// point.
#include <new>

#include "host/plugin_dialog.h"
#include "plugins/tessel/tessel_form.h"
#include "ui/about_form.h"

namespace corvex::host {

int RunPluginDialog(const HostImage& image) {
    int result = kModalResultCancel;
    {
        tessel::TfrmTessel dialog(image);
        // RunModal rethrows a failure to make the preview's display copy.
        result = dialog.RunModal();
        // The entry point turns this into memory-full and tells the user.
        if (dialog.OutOfMemory()) throw std::bad_alloc();
    }
    return result == ui::kModalResultOk ? kModalResultOk : kModalResultCancel;
}

void ShowAboutBox() { ui::ShowAboutBox(); }

}  // namespace corvex::host
