// The denoise plug-in's dialog and About box for the shared entry point.
#include "host/plugin_dialog.h"
#include "plugins/Denoise/dct_denoise_form.h"
#include "ui/about_form.h"

namespace corvex::host {

// A failure while the dialog reads the image is rethrown by RunModal; the entry point
// turns std::bad_alloc into memory-full and tells the user.
int RunPluginDialog(const HostImage& image) {
    denoise::TfrmDCTDenoise dialog(image);
    return dialog.RunModal();
}

void ShowAboutBox() { ui::ShowAboutBox(); }

}  // namespace corvex::host
