/*
 * Lays out the About box: a logo and three labels inside a group, and a default OK button that
 * closes it with OK. OnShow replaces the processor label's "32-bit" with "64-bit". ShowAboutBox
 * runs the box modally on the stack, so it is freed when the function returns.
 */
#include "ui/about_form.h"

#include "ui/icons.h"

namespace corvex::ui {

TfrmAbout::TfrmAbout() : Form(nullptr, "frmAbout", "About Corvex") {
    SetStyle(FormStyle::kDialog);
    SetPosition(FormPosition::kScreenCenter);
    SetClientSize(340, 184);
    grpCorvex.SetBounds(8, 8, 324, 132);
    Image1.SetBounds(16, 28, 80, 80);
    Image1.SetPicture(AboutLogo(80));
    Label1.SetBounds(112, 30, 200, 32);
    Label1.SetFont({"Segoe UI", 16, true});
    Label3.SetBounds(112, 70, 200, 16);
    Label3.SetFont({"", 0, false, 0x808080});
    lblProcessor.SetBounds(112, 90, 200, 16);
    btnOK.SetBounds(257, 150, 75, 25);
    btnOK.SetDefault(true);
    btnOK.SetModalResult(kModalResultOk);
    OnShow = [this](Form&) { lblProcessor.SetCaption("64-bit"); };
}

void ShowAboutBox() {
    TfrmAbout about;
    about.ShowModal();
}

}  // namespace corvex::ui
