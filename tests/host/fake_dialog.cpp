/*
 * Replaces the plug-in dialog and about box for the host tests. Each call counts itself in the
 * shared g_fake_dialog, the dialog also keeps the image it got, and any behaviour the test set
 * then runs; with none set, the dialog returns OK.
 */
#include "tests/host/fake_dialog.h"

#include "host/plugin_dialog.h"

namespace corvex::host {

test_support::FakeDialog test_support::g_fake_dialog;

int RunPluginDialog(const HostImage& image) {
    ++test_support::g_fake_dialog.calls;
    test_support::g_fake_dialog.image = image;
    return test_support::g_fake_dialog.behaviour ? test_support::g_fake_dialog.behaviour(image)
                                            : kModalResultOk;
}

void ShowAboutBox() {
    ++test_support::g_fake_dialog.about_calls;
    if (test_support::g_fake_dialog.about_behaviour) test_support::g_fake_dialog.about_behaviour();
}

}  // namespace corvex::host
