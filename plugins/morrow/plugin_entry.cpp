// The deconvolution deblur plug-in's side of the shared entry point: its dialog and the
// About box.
#include "host/plugin_dialog.h"
#include "plugins/morrow/gd_form.h"
#include "ui/about_form.h"

namespace corvex::host {

int RunPluginDialog(const HostImage& image) {
    morrow::TfrmGeneralDeconvolution dialog;
    dialog.SetHostImage(image);
    return dialog.RunModal() == ui::kModalResultOk ? kModalResultOk : kModalResultCancel;
}

void ShowAboutBox() { ui::ShowAboutBox(); }

}  // namespace corvex::host
