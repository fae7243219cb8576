/*
 * Exercises the form framework headless: the modal loop and its close sequence, refused closing,
 * positions centred on screen or owner, posted messages and their order, messages from other
 * threads, messages lost with their form, errors thrown by handlers and a modal loop that times
 * out. DialogForm records each close-related event in its log so the tests can compare the order
 * of calls.
 */
#include "ui/form.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages.h"
#include "platform/ui_headless.h"
#include "ui/test_driver.h"
#include "ui/widgets.h"

namespace corvex::ui {
namespace {

// OK and Cancel carry their modal results, so clicking either ends the loop, unless allow_close
// makes the close query refuse.
class DialogForm : public Form {
  public:
    DialogForm() : Form(nullptr, "frmDialog", "Dialog") {
        SetClientSize(262, 490);
        btnOK.SetModalResult(kModalResultOk);
        btnCancel.SetModalResult(kModalResultCancel);
        OnShow = [this](Form&) { log.push_back("show"); };
        OnHide = [this](Form&) { log.push_back("hide"); };
        OnCloseQuery = [this](Form&, bool& can_close) {
            log.push_back("closequery");
            can_close = allow_close;
        };
        OnClose = [this](Form&, CloseAction&) { log.push_back("close"); };
    }
    std::vector<std::string> log;
    bool allow_close = true;
    Button btnOK{this, "btnOK", "OK"};
    Button btnCancel{this, "btnCancel", "Cancel"};
};

TEST(FormTest, ShowModalLoopsUntilModalResultThenCloseQueryCloseHide) {
    DialogForm dialog;
    testing::Driver driver;
    const int result = driver.RunModal(dialog, [&] {
        EXPECT_TRUE(dialog.Visible());
        EXPECT_TRUE(platform::headless::InModalLoop(*dialog.Peer()));
        driver.Click("btnOK");
    });
    EXPECT_EQ(result, kModalResultOk);
    EXPECT_FALSE(driver.LeftOpen());
    EXPECT_FALSE(dialog.Visible());
    // Order on closing: the close query first, then close, then hide.
    EXPECT_EQ(dialog.log, (std::vector<std::string>{"show", "closequery", "close", "hide"}));
}

// The refused close query clears the modal result back to none and keeps the loop running. The
// posted task runs only after that refusal, allows closing and closes by the close button, which
// gives Cancel and a second close query.
TEST(FormTest, RefusedCloseQueryKeepsTheDialogOpen) {
    DialogForm dialog;
    dialog.allow_close = false;
    testing::Driver driver;
    const int result = driver.RunModal(dialog, [&] {
        driver.Click("btnOK");
        // Runs after the loop has asked and been refused.
        platform::headless::PostTask([&] {
            EXPECT_TRUE(dialog.Visible());
            EXPECT_EQ(dialog.ModalResult(), kModalResultNone);
            dialog.allow_close = true;
            driver.CloseForm("frmDialog");  // the close button cancels
        });
    });
    EXPECT_EQ(result, kModalResultCancel);
    EXPECT_EQ(dialog.log,
              (std::vector<std::string>{"show", "closequery", "closequery", "close", "hide"}));
}

// A modal result set inside OnShow ends ShowModal without any further input.
TEST(FormTest, ModalResultSetDuringShowClosesAtOnce) {
    DialogForm dialog;
    dialog.OnShow = [&](Form& form) { form.SetModalResult(kModalResultOk); };
    EXPECT_EQ(dialog.ShowModal(), kModalResultOk);
}

TEST(FormTest, CentredPositions) {
    platform::headless::SetScreen(1920, 1080, 96);
    DialogForm dialog;
    dialog.SetPosition(FormPosition::kScreenCenter);
    Form child(&dialog, "frmChild");
    child.SetClientSize(100, 50);
    child.SetPosition(FormPosition::kOwnerFormCenter);
    dialog.Show();
    child.Show();
    // Centred on a 1920 by 1080 screen: a form 400 pixels wide would sit at 760.
    EXPECT_EQ(dialog.Left(), (1920 - dialog.Width()) / 2);
    EXPECT_EQ(dialog.Top(), (1080 - dialog.Height()) / 2);
    // The child is centred on its owner form, not on the screen.
    EXPECT_EQ(child.Left(), dialog.Left() + (dialog.Width() - child.Width()) / 2);
    EXPECT_EQ(dialog.ClientWidth(), 262);
    EXPECT_EQ(dialog.ClientHeight(), 490);
}

// Message 1 is handled at once by the dialog, 2 goes to the other handler and becomes 102, 3
// follows, and 4 has no handler anywhere. The form that was never shown and the one without
// handlers add nothing, so the result is 1, 102, 3 in posting order.
TEST(FormTest, PostedMessagesRunLaterInOrderAndOnlyWhereHandled) {
    DialogForm dialog;
    Form other(nullptr, "frmOther");    // no handlers: ignores everything
    Form hidden(nullptr, "frmHidden");  // never shown: has no window to post to
    std::vector<std::intptr_t> seen;
    dialog.OnMessage(0x8023, [&](const Message& m) { seen.push_back(m.wparam); });
    dialog.OnMessage(0x8024, [&](const Message& m) { seen.push_back(100 + m.wparam); });
    hidden.OnMessage(0x8023, [&](const Message&) { seen.push_back(-1); });
    dialog.Show();
    other.Show();

    EXPECT_EQ(PostToAllForms(0x8023, 1, 0), 0);
    EXPECT_TRUE(dialog.Post(0x8024, 2));
    PostToAllForms(0x8023, 3, 0);
    PostToAllForms(0x8099, 4, 0);
    EXPECT_TRUE(seen.empty());  // nothing runs before the loop gets to it
    testing::Driver().PumpPending();
    EXPECT_EQ(seen, (std::vector<std::intptr_t>{1, 102, 3}));
}

// A worker thread posts 0 to 100; the handler must see all 101 values in order and run only on the
// thread that created the form.
TEST(FormTest, MessagesFromOtherThreadsArriveOnTheFormThread) {
    DialogForm dialog;
    dialog.Show();
    const auto ui_thread = std::this_thread::get_id();
    std::vector<int> seen;
    bool on_ui_thread = true;
    dialog.OnMessage(0x8009, [&](const Message& m) {
        seen.push_back(m.WParamInt());
        on_ui_thread = on_ui_thread && std::this_thread::get_id() == ui_thread;
    });
    std::thread worker([] {
        for (int i = 0; i <= 100; ++i) PostToAllForms(0x8009, i, 0);
    });
    testing::Driver driver;
    EXPECT_TRUE(driver.PumpUntil([&] { return seen.size() == 101; }));
    worker.join();
    EXPECT_TRUE(on_ui_thread);
    for (int i = 0; i <= 100; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
}

TEST(FormTest, MessageForADestroyedFormIsLost) {
    std::vector<int> seen;
    // Counted relative to what is already queued, since other tests may leave messages pending.
    const std::size_t pending = platform::headless::PendingMessages();
    {
        DialogForm dialog;
        dialog.Show();
        dialog.OnMessage(0x8006, [&](const Message&) { seen.push_back(1); });
        dialog.Post(0x8006);
        EXPECT_EQ(platform::headless::PendingMessages(), pending + 1);
    }
    // Destroying the form drops its queued message, so pumping afterwards runs no handler.
    EXPECT_EQ(platform::headless::PendingMessages(), pending);
    testing::Driver().PumpPending();
    EXPECT_TRUE(seen.empty());
}

// A handler that throws does not stop the loop: both 0x8011 messages still run, and each exception
// becomes one shown error, in the order posted.
TEST(FormTest, HandlerErrorsShowTheErrorBoxAndTheLoopGoesOn) {
    DialogForm dialog;
    dialog.Show();
    int handled = 0;
    dialog.OnMessage(0x8010, [&](const Message&) { throw std::runtime_error("Unable to write"); });
    dialog.OnMessage(0x8011, [&](const Message&) { ++handled; });
    // Running out of memory is told in words a user understands, not the exception's name.
    dialog.OnMessage(0x8012, [&](const Message&) { throw std::bad_alloc(); });
    platform::TakeShownErrorMessages();
    dialog.Post(0x8010);
    dialog.Post(0x8011);
    dialog.Post(0x8012);
    dialog.Post(0x8011);
    testing::Driver().PumpPending();
    EXPECT_EQ(handled, 2);
    EXPECT_EQ(platform::TakeShownErrorMessages(),
              (std::vector<std::string>{"Unable to write", platform::kOutOfMemoryMessage}));
}

}  // namespace
}  // namespace corvex::ui

namespace corvex::ui {
namespace {

// With a 50 ms limit and nothing closing the dialog, the driver cancels it, hides it and reports
// that it was left open.
TEST(FormTest, ADialogThatNeverClosesIsCancelledAndReported) {
    DialogForm dialog;
    testing::Driver driver;
    EXPECT_EQ(driver.RunModal(
                  dialog, [] {}, std::chrono::milliseconds(50)),
              kModalResultCancel);
    EXPECT_TRUE(driver.LeftOpen());
    EXPECT_FALSE(dialog.Visible());
}

}  // namespace
}  // namespace corvex::ui
