// uidemo.exe: a dialog with every widget kind of the dialog framework, the framework's
// status window fed by a worker thread through posted messages, its preview window (with
// the navigator) showing a real image, and its About box. Used to look at the Win32
// backend under Wine and to drive it with testhost's scripts:
//
//   uidemo.exe [--image picture.ppm] [--script "ACTIONS" | --script @file]
//
// Exit code: 0 when the dialog closed with OK, 1 with Cancel, 2 when the script failed,
// 3 for a bad command line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "image/bitmap24.h"
#include "tools/testhost/ui_script.h"
#include "ui/about_form.h"
#include "ui/form.h"
#include "ui/message_numbers.h"
#include "ui/num_edit.h"
#include "ui/preview_form.h"
#include "ui/status_form.h"
#include "ui/widgets.h"

namespace corvex::uidemo {
namespace {

using image::Bitmap24;

// Numbers of the two messages the worker thread posts: progress, which carries a percentage in
// wparam, and completion.
constexpr std::uint32_t kMsgProgress = 0x8047;
constexpr std::uint32_t kMsgDone = 0x8045;

// Reads a binary PPM (P6, maximum 255); nullopt when the file is not one.
std::optional<Bitmap24> ReadPpm(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // Header words, skipping comment lines.
    auto word = [&file]() -> std::string {
        // Reads one whitespace-separated token. A token that starts with '#' drops the rest of its
        // line, and the loop reads again. At end of file or on failure it returns an empty string.
        std::string text;
        while (file >> text && text[0] == '#') {
            std::string rest;
            std::getline(file, rest);
        }
        return file ? text : std::string();
    };
    const std::string magic = word();
    int width = 0, height = 0, maximum = 0;
    try {
        // A missing or truncated header makes word() return an empty string, and std::stoi throws
        // on that, so the catch returns nullopt.
        width = std::stoi(word());
        height = std::stoi(word());
        maximum = std::stoi(word());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Only 8-bit binary PPM is accepted, and the 20000 limit on each side bounds the allocation
    // below.
    if (magic != "P6" || maximum != 255 || width <= 0 || height <= 0 || width > 20000 ||
        height > 20000)
        return std::nullopt;
    // Skips the single whitespace byte that ends the header and comes before the raw pixel bytes.
    file.get();
    Bitmap24 bitmap(width, height);
    // One row of R, G, B triples, three bytes per pixel. A short read on any row rejects the whole
    // file.
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        if (!file.read(reinterpret_cast<char*>(row.data()),
                       static_cast<std::streamsize>(row.size())))
            return std::nullopt;
        for (int x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, row[3 * x], row[3 * x + 1], row[3 * x + 2]);
    }
    return bitmap;
}

// Picture used when there is no --image. Red rises from left to right and green from top to
// bottom, from 0 to just under 255: x = 799 of 800 gives 799*255/800 = 254. Blue alternates
// between 40 and 200 in 40-pixel squares.
Bitmap24 Pattern(int width, int height) {
    Bitmap24 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, static_cast<std::uint8_t>(x * 255 / width),
                            static_cast<std::uint8_t>(y * 255 / height),
                            static_cast<std::uint8_t>(((x / 40 + y / 40) % 2) * 160 + 40));
    return bitmap;
}

// Nearest-neighbour copy of a source rectangle onto a whole new bitmap.
Bitmap24 Resample(const Bitmap24& source, int left, int top, int width, int height, int out_width,
                  int out_height) {
    Bitmap24 out(out_width, out_height);
    for (int y = 0; y < out_height; ++y) {
        // Source row by integer scaling, clamped to the last row. Shrinking 600 rows to 120, y =
        // 119 reads row top + 119*600/120 = top + 595.
        const int sy = std::min(source.Height() - 1, top + y * height / out_height);
        for (int x = 0; x < out_width; ++x) {
            const int sx = std::min(source.Width() - 1, left + x * width / out_width);
            // ScanLine stores each pixel blue first, as PixelAt in bitmap_draw reads it, so p[2],
            // p[1], p[0] give SetPixel red, green and blue.
            const std::uint8_t* p = source.ScanLine(sy) + 3 * sx;
            out.SetPixel(x, y, p[2], p[1], p[0]);
        }
    }
    return out;
}

// Its constructor lays out the widgets, wires their events, creates the hidden status and preview
// forms and installs the posted-message handlers. StartJob runs a worker that reports only through
// those messages.
class TfrmDemo : public ui::Form {
  public:
    // The picture is taken by value. The thumbnail is resampled from it before it is moved into
    // the preview form, so those two statements must keep their order.
    explicit TfrmDemo(Bitmap24 picture) : Form(nullptr, "frmDemo", "Corvex Widgets") {
        SetPosition(ui::FormPosition::kScreenCenter);
        SetClientSize(420, 392);

        grpSettings.SetBounds(8, 8, 404, 122);
        lblAmount.SetBounds(12, 26, 56, 16);
        trkAmount.SetBounds(66, 20, 232, 30);
        trkAmount.SetRange(0, 100);
        trkAmount.SetFrequency(10);
        edtAmount.SetBounds(306, 22, 86, 23);
        edtAmount.SetMaxValue(100);
        edtAmount.SetIncrement(1);
        chkLive.SetBounds(12, 58, 180, 20);
        cmbMethod.SetBounds(12, 86, 200, 23);
        cmbMethod.SetItems({"Lucy Richardson", "Van Cittert", "Landweber", "Maximum Entropy"});
        cmbMethod.SetItemIndex(0);
        lblMethod.SetBounds(222, 90, 170, 16);
        lblMethod.SetCaption("Method: Lucy Richardson");

        pgcPages.SetBounds(8, 138, 290, 170);
        imgThumb.SetBounds(8, 8, 180, 120);
        imgThumb.SetStretch(true);
        // Shrinks the whole picture to exactly 180 by 120, whatever its aspect ratio.
        imgThumb.SetPicture(Resample(picture, 0, 0, picture.Width(), picture.Height(), 180, 120));
        lblAbout.SetBounds(8, 8, 268, 40);
        btnSmall.SetBounds(306, 146, 50, 26);
        btnSmall.SetCaption("Small");
        // Both speed buttons share group index 1, and Small starts pressed to match lblSize's
        // initial caption.
        btnSmall.SetGroupIndex(1);
        btnSmall.SetDown(true);
        btnLarge.SetBounds(360, 146, 50, 26);
        btnLarge.SetCaption("Large");
        btnLarge.SetGroupIndex(1);
        lblSize.SetBounds(306, 180, 104, 16);

        pgsJob.SetBounds(8, 318, 404, 18);
        btnRun.SetBounds(8, 352, 90, 28);
        btnAbout.SetBounds(104, 352, 90, 28);
        btnOK.SetBounds(226, 352, 90, 28);
        // OK and Cancel end the modal loop by setting the form's ModalResult, which Run maps to
        // exit code 0 or 1.
        btnOK.SetModalResult(ui::kModalResultOk);
        btnOK.SetDefault(true);
        btnCancel.SetBounds(322, 352, 90, 28);
        btnCancel.SetModalResult(ui::kModalResultCancel);
        btnCancel.SetCancel(true);

        // The track bar and the number edit mirror each other. Moving the bar writes its position
        // into the edit, and an updated edit value is rounded to the nearest position, so 42.6
        // becomes 43.
        trkAmount.OnChange = [this](ui::Widget&) { edtAmount.SetFloatValue(trkAmount.Position()); };
        edtAmount.OnUpdated = [this](ui::Widget&) {
            trkAmount.SetPosition(static_cast<std::int32_t>(std::lround(edtAmount.FloatValue())));
        };
        cmbMethod.OnChange = [this](ui::Widget&) {
            lblMethod.SetCaption("Method: " + cmbMethod.Text());
        };
        chkLive.OnClick = [this](ui::Widget&) {
            lblSize.SetCaption(chkLive.Checked() ? "live on" : "live off");
        };
        btnSmall.OnClick = [this](ui::Widget&) { lblSize.SetCaption("size: small"); };
        btnLarge.OnClick = [this](ui::Widget&) { lblSize.SetCaption("size: large"); };
        btnRun.OnClick = [this](ui::Widget&) { StartJob(); };
        btnAbout.OnClick = [](ui::Widget&) { ui::ShowAboutBox(); };

        // Both companion forms have this dialog as owner and live as long as it does.
        // PostToAllForms sends the worker's messages to them as well.
        status_ = std::make_unique<ui::TfrmStatus>(this);
        preview_ = std::make_unique<ui::TfrmPreview>(this);
        preview_->OriginalBitmap = std::move(picture);

        // Shows the percentage both on the status window and on the dialog's own progress bar.
        OnMessage(kMsgProgress, [this](const ui::Message& m) {
            status_->SetProgress(m.WParamInt());
            status_->SetProgressString("Working... " + std::to_string(m.WParamInt()) + " %");
            pgsJob.SetPosition(m.WParamInt());
        });
        // The worker posts this as its last act, so the join returns promptly. Re-enabling Run
        // here is what allows the next job to start.
        OnMessage(kMsgDone, [this](const ui::Message&) {
            if (worker_.joinable()) worker_.join();
            status_->Hide();
            btnRun.SetEnabled(true);
            btnOK.SetEnabled(true);
            lblAbout.SetCaption("Job done.");
        });
        // Posted from OnShow, so the preview is placed once the modal loop is processing messages,
        // not inside OnShow.
        OnMessage(ui::kMsgPlacePreview,
                  [this](const ui::Message&) { ui::PlacePreviewWindow(*this, *preview_); });
        // Dragging in the preview or the navigator changes the section: show where.
        OnMessage(ui::kMsgSectionChanged, [this](const ui::Message&) {
            // Reports the top-left corner of the preview's current image section.
            const ui::Rect& section = preview_->FImageSection;
            lblAbout.SetCaption("Section " + std::to_string(section.Left) + "," +
                                std::to_string(section.Top));
        });
        // ShowModal runs OnShow after the native window exists, so the Post below has a target.
        // The edit is first filled from the bar's initial position.
        OnShow = [this](ui::Form&) {
            edtAmount.SetFloatValue(trkAmount.Position());
            preview_->Show();
            Post(ui::kMsgPlacePreview);
        };
        // Closing while a job runs blocks until the worker has gone through all its remaining
        // steps.
        OnClose = [this](ui::Form&, ui::CloseAction&) {
            if (worker_.joinable()) worker_.join();
        };
    }

    // A std::thread destroyed while still joinable calls std::terminate, so any worker still
    // running is joined first.
    ~TfrmDemo() override {
        if (worker_.joinable()) worker_.join();
    }

  private:
    // Disabling Run keeps StartJob from being entered while worker_ holds a running thread,
    // because move-assigning to a joinable std::thread terminates the program. OK is disabled too,
    // so the dialog cannot end with OK in the middle of a job.
    void StartJob() {
        btnRun.SetEnabled(false);
        btnOK.SetEnabled(false);
        ui::PlaceStatusWindow(*this, *status_, "Working...");
        // With the bar's range of 0 to 100 this gives 20 to 120 steps of 40 ms each, so a job
        // takes 0.8 s to 4.8 s.
        const int steps = 20 + trkAmount.Position();
        // The thread captures only the step count and never touches the form. It reaches the UI
        // solely through posted messages.
        worker_ = std::thread([steps] {
            for (int i = 1; i <= steps; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
                // Percentage of the steps done: with 20 steps, step 1 posts 5 and step 20 posts
                // 100.
                ui::PostToAllForms(kMsgProgress, i * 100 / steps, 0);
            }
            ui::PostToAllForms(kMsgDone, 0, 0);
        });
    }

  public:
    // Members are initialised in declaration order, so each container is declared before the
    // widgets that take its address as their parent.
    ui::GroupBox grpSettings{this, "grpSettings", "Settings"};
    ui::Label lblAmount{&grpSettings, "lblAmount", "Amount"};
    ui::TrackBar trkAmount{&grpSettings, "trkAmount"};
    ui::TNumEdit edtAmount{&grpSettings, "edtAmount"};
    ui::CheckBox chkLive{&grpSettings, "chkLive", "Live preview"};
    ui::ComboBox cmbMethod{&grpSettings, "cmbMethod"};
    ui::Label lblMethod{&grpSettings, "lblMethod"};
    ui::PageControl pgcPages{this, "pgcPages"};
    ui::TabSheet tabImage{&pgcPages, "tabImage", "Image"};
    ui::Image imgThumb{&tabImage, "imgThumb"};
    ui::TabSheet tabInfo{&pgcPages, "tabInfo", "Info"};
    ui::Label lblAbout{&tabInfo, "lblAbout", "Every widget kind of the dialog framework."};
    ui::SpeedButton btnSmall{this, "btnSmall"};
    ui::SpeedButton btnLarge{this, "btnLarge"};
    ui::Label lblSize{this, "lblSize", "size: small"};
    ui::ProgressBar pgsJob{this, "pgsJob"};
    ui::Button btnRun{this, "btnRun", "Run"};
    ui::Button btnAbout{this, "btnAbout", "About..."};
    ui::Button btnOK{this, "btnOK", "OK"};
    ui::Button btnCancel{this, "btnCancel", "Cancel"};

  private:
    // Declared after the widgets, so these forms are destroyed before them.
    std::unique_ptr<ui::TfrmStatus> status_;
    std::unique_ptr<ui::TfrmPreview> preview_;
    std::thread worker_;
};

// Parses the command line, loads the optional script and picture, runs the dialog modally and maps
// the outcome to the exit code.
int Run(int argc, char** argv) {
    std::string image_path;
    std::string script_argument;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // --image and --script each take the following argument. Anything else, or either option
        // given last without a value, prints the usage and exits with 3. A repeated option keeps
        // its last value.
        if ((arg == "--image" || arg == "--script") && i + 1 < argc) {
            (arg == "--image" ? image_path : script_argument) = argv[++i];
        } else {
            std::fprintf(stderr, "usage: uidemo [--image picture.ppm] [--script ACTIONS|@file]\n");
            return 3;
        }
    }
    std::vector<testhost::ScriptAction> actions;
    try {
        // A script that fails to load or parse counts as a bad command line and exits with 3,
        // before any window is created.
        if (!script_argument.empty())
            actions = testhost::ParseScript(testhost::LoadScriptArgument(script_argument));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "uidemo: %s\n", error.what());
        return 3;
    }
    Bitmap24 picture = Pattern(800, 600);
    if (!image_path.empty()) {
        std::optional<Bitmap24> loaded = ReadPpm(image_path);
        if (!loaded) {
            std::fprintf(stderr, "uidemo: %s is not a binary PPM\n", image_path.c_str());
            return 3;
        }
        picture = std::move(*loaded);
    }
    int result = 0;
    bool script_ok = true;
    {
        // The inner block destroys the dialog, with its companion forms and any worker, before the
        // result is printed.
        TfrmDemo dialog(std::move(picture));
        std::optional<testhost::ScriptThread> script;
        // Created before ShowModal, so the script can act on the dialog while the modal loop runs.
        // Join then waits for it and reports whether it succeeded.
        if (!actions.empty()) script.emplace(std::move(actions), stdout);
        result = dialog.ShowModal();
        if (script) script_ok = script->Join();
    }
    std::printf("modal result %d\n", result);
    std::fflush(stdout);
    // A failed script takes precedence over the modal result: exit code 2 even when the dialog
    // closed with OK.
    if (!script_ok) return 2;
    return result == ui::kModalResultOk ? 0 : 1;
}

}  // namespace
}  // namespace corvex::uidemo

int main(int argc, char** argv) { return corvex::uidemo::Run(argc, argv); }
