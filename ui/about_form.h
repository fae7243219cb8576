// TfrmAbout: the About box shown for the host's about selector.
#pragma once

#include "ui/form.h"
#include "ui/widgets.h"

namespace corvex::ui {

class TfrmAbout : public Form {
  public:
    // Fixed-size dialog centred on the screen, without owner.
    TfrmAbout();

    GroupBox grpCorvex{this, "grpCorvex", "About Corvex"};
    Image Image1{&grpCorvex, "Image1"};
    Label Label1{&grpCorvex, "Label1", "Corvex Plug-Ins"};
    Label Label3{&grpCorvex, "Label3", "Version 5.5.0.0"};
    Label lblProcessor{&grpCorvex, "lblProcessor", "32-bit"};
    Button btnOK{this, "btnOK", "OK"};
};

// Creates the About box, shows it modally and frees it.
void ShowAboutBox();

}  // namespace corvex::ui
