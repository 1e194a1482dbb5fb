// The preview's windows and navigation: the five windows as the job opens
// them, the toolbar, the keys, paging with its bounds, the go-to-page
// dialog, closing in each of the four ways, and what is restored after.

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>

#include <fstream>

#include "preview_testing.h"
#include "print/texts.h"
#include "readers.h"
#include "toolkit/widgets.h"

namespace {

namespace fs = std::filesystem;
namespace tk = toolkit;
namespace tki = toolkit::internal;
namespace pvi = preview::internal;
using preview_testing::PreviewTest;

using preview_testing::labelSheet;

// Adds nothing to the base and only gives this suite its name. The tests record pages with
// recordJob, then pass their checks to inPreview, which ends the job and runs them from a timer
// inside the preview's loop. What the preview must find when it opens is therefore set before
// inPreview, and what it restores is checked after it. An ASSERT inside the steps leaves only that
// lambda, so the code after inPreview still runs.
class PreviewWindow : public PreviewTest {};

TEST_F(PreviewWindow, OpensTheFiveWindowsWithOnlyThePreviewShown) {
  recordJob(1, labelSheet);
  inPreview([&] {
    struct Expected {
      const char* window;
      std::string title;
      QSize outer;
      bool visible;
    };
    // The caption height comes from the test's screen metrics, so the expected heights of the two
    // dialogs follow it instead of fixing one value.
    const int caption = services.screen.captionHeight;
    // Titles are single-byte text: \xE1 is the accented a and \x97 the long dash of Windows-1252.
    // Sizes are outer ones, frame included, so the preview is 1817 x 1014 on a screen of 1920 x
    // 1080.
    const Expected windows[] = {
        {preview::kPreviewWindow, "P\xE1gina [1/1]", {1920 - 103, 1080 - 66}, true},
        {preview::kWaitWindow, "", {310, 85}, false},
        // The caption, then the printer it prints on.
        {preview::kPrintDialog, "Imprimir \x97 A4Narrow600", {420, 168 + caption}, false},
        {preview::kGoToDialog, "Ir a", {195, 90 + caption}, false},
        {preview::kThumbnailPane, "Miniaturas", {130, 1080 - 66}, false},
    };
    for (const Expected& e : windows) {
      SCOPED_TRACE(e.window);
      // A missing window ends the steps here, before its properties are asked for.
      ASSERT_TRUE(tk::ISWINDOWDEFINED(e.window));
      EXPECT_EQ(tk::GETPROPERTY(e.window, "Title").text(), e.title);
      EXPECT_EQ(tk::GETPROPERTY(e.window, "Width").number(), e.outer.width());
      EXPECT_EQ(tk::GETPROPERTY(e.window, "Height").number(), e.outer.height());
      EXPECT_EQ(tk::GETPROPERTY(e.window, "Visible").logical(), e.visible);
    }
    // Centred on the screen, the pane level with it at the left edge.
    EXPECT_EQ(tk::GETPROPERTY(preview::kPreviewWindow, "Col").number(), 51);
    // The outer size leaves 1920 - 1817 = 103 and 1080 - 1014 = 66 pixels. Half of each is 51,
    // rounded down, for the column and 33 for the row. The pane has the same height, so it shares
    // the row.
    EXPECT_EQ(tk::GETPROPERTY(preview::kPreviewWindow, "Row").number(), 33);
    EXPECT_EQ(tk::GETPROPERTY(preview::kThumbnailPane, "Col").number(), 5);
    EXPECT_EQ(tk::GETPROPERTY(preview::kThumbnailPane, "Row").number(), 33);
    EXPECT_EQ(previewWindow()->palette().color(QPalette::Window), QColor(128, 128, 128));
    // No system menu: no caption buttons, the dialogs' included.
    for (const char* window : {preview::kPreviewWindow, preview::kThumbnailPane, preview::kPrintDialog,
                               preview::kGoToDialog}) {
      const Qt::WindowFlags flags = tki::windowWidget(window)->windowFlags();
      // The mask joins four hints, so a single one left set makes the result non-zero and fails
      // the check for that window.
      EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint))
          << window;
    }
    EXPECT_EQ(static_cast<QLabel*>(control(preview::kWaitWindow, "label_1"))->text(),
              QStringLiteral("Generando Miniaturas... Espere Por Favor..."));
    // The page area: its size, both bars at rest and disabled.
    QWidget* area = tki::windowWidget(preview::kPageArea);
    EXPECT_EQ(area->size(), QSize(previewWindow()->width(), 1080 - 140)) << "the client area's width";
    // In Qt, width() leaves the frame out and frameGeometry() includes it. The page area is
    // compared with the first, the outer size of 1817 with the second.
    EXPECT_EQ(previewWindow()->frameGeometry().width(), 1920 - 103);
    const tk::Handle handle = tk::windowHandle(preview::kPageArea);
    for (int bar : {tk::SB_HORZ, tk::SB_VERT}) {
      // Both start at -1, which is neither expected value, so a call that succeeds without filling
      // them in cannot pass.
      int min = -1, max = -1;
      EXPECT_TRUE(tk::GetScrollRange(handle, bar, &min, &max));
      EXPECT_EQ(min, 0);
      EXPECT_EQ(max, 100);
      // At rest the thumb stands in the middle of the range 0 to 100.
      EXPECT_EQ(tk::GetScrollPos(handle, bar), 50);
      EXPECT_FALSE(tk::IsScrollBarEnabled(handle, bar));
    }
    // The pane's bars: one page fits, so both are disabled.
    const tk::Handle pane = tk::windowHandle(preview::kThumbnailPane);
    EXPECT_FALSE(tk::IsScrollBarEnabled(pane, tk::SB_VERT));
    EXPECT_FALSE(tk::IsScrollBarEnabled(pane, tk::SB_HORZ));
  });
  // Checked after the loop has ended, so it covers opening and closing: neither may put up a
  // message box.
  EXPECT_TRUE(services.boxes.empty());
}

TEST_F(PreviewWindow, TheToolbarHasItsTenButtonsInOrder) {
  recordJob(1, labelSheet);
  inPreview([&] {
    struct Button {
      const char* name;
      const char* tooltip;
      bool check;
    };
    // The order of this table is the order expected from left to right; the loop below compares
    // each button's position with the one before.
    const Button buttons[] = {
        {"b2", "Anterior [REPAG]", false},      {"b3", "Siguiente [AVPAG]", false},
        {"b1", "Inicio [INICIO]", false},       {"b4", "Fin [FIN]", false},
        {"bGoToPage", "Ir a [Ctrl+G]", false},  {"thumbswitch", "Miniaturas [Ctrl+T]", true},
        {"b5", "Zoom [*]", true},               {"b12", "Imprimir [Ctrl+P]", false},
        {"b7", "Guardar [Ctrl+S]", false},      {"b6", "Cerrar [Ctrl+C]", false},
    };
    // Starts at -1 so that a first button at x = 0 still passes the strict comparison.
    int previousRight = -1;
    for (const Button& b : buttons) {
      SCOPED_TRACE(b.name);
      // The cast gives null for a widget of another class, so the ASSERT checks the kind of
      // control as well as its presence.
      auto* tool = qobject_cast<QToolButton*>(button(b.name));
      ASSERT_TRUE(tool);
      EXPECT_EQ(tool->toolTip(), QString::fromLatin1(b.tooltip));
      EXPECT_EQ(tool->isCheckable(), b.check);
      EXPECT_EQ(tool->size(), QSize(40, 32));
      EXPECT_EQ(tool->iconSize(), QSize(24, 24));
      EXPECT_TRUE(tool->autoRaise());
      EXPECT_TRUE(tool->isEnabled());
      EXPECT_GT(tool->x(), previousRight);
      // This is the last pixel column the button covers: at x = 0 and 40 wide it ends at 39, so
      // the next may start at 40. Touching buttons pass, overlapping ones fail.
      previousRight = tool->x() + tool->width() - 1;
    }
    // The band's caption stands before the toolbar.
    QWidget* bar = control(preview::kPreviewWindow, "TOOLBAR_1");
    ASSERT_TRUE(bar);
    // The caption is searched for by its text among the labels at any depth under the toolbar's
    // parent, so one match is enough.
    bool captioned = false;
    for (QLabel* label : bar->parentWidget()->findChildren<QLabel*>()) {
      captioned = captioned || label->text() == QStringLiteral("Vista Previa");
    }
    EXPECT_TRUE(captioned);
  });
}

TEST_F(PreviewWindow, PagingChangesThePageAndBeepsOnlyPastABound) {
  recordJob(3, labelSheet);
  inPreview([&] {
    struct Step {
      const char* what;
      std::function<void()> act;
      int page;
      int beeps;
    };
    QWidget* window = previewWindow();
    // key and press build the actions of the table and run nothing yet. The inner lambdas copy
    // what they need, because the parameters are gone by the time a step is run.
    const auto key = [window](Qt::Key k) { return [window, k] { QTest::keyClick(window, k); }; };
    const auto press = [](const char* name) {
      return [name] { static_cast<QToolButton*>(button(name))->click(); };
    };
    // The steps build on each other: each starts from the page the previous one left. The first b3
    // goes from 2 to 3, so the second finds the last page, stays on 3 and beeps once. Adding or
    // moving a step changes what the later ones must expect.
    const Step steps[] = {
        {"Page Up on page 1 beeps", key(Qt::Key_PageUp), 1, 1},
        {"Home on page 1 does not", key(Qt::Key_Home), 1, 0},
        {"Page Down", key(Qt::Key_PageDown), 2, 0},
        {"b3", press("b3"), 3, 0},
        {"b3 on the last page beeps", press("b3"), 3, 1},
        {"b2", press("b2"), 2, 0},
        {"b1", press("b1"), 1, 0},
        {"End", key(Qt::Key_End), 3, 0},
        {"b4 on the last page", press("b4"), 3, 0},
        {"Page Down on the last page beeps", key(Qt::Key_PageDown), 3, 1},
        {"Home", key(Qt::Key_Home), 1, 0},
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.what);
      // Beeps are counted as a difference, so those of earlier steps do not add to this one.
      const int beepsBefore = services.beeps;
      s.act();
      QTest::qWait(50);
      EXPECT_EQ(state().current_page, s.page);
      EXPECT_EQ(services.beeps - beepsBefore, s.beeps);
      EXPECT_EQ(tk::GETPROPERTY(preview::kPreviewWindow, "Title").text(),
                "P\xE1gina [" + std::to_string(s.page) + "/3]");
    }
  });
}

TEST_F(PreviewWindow, APaintPastTheLastPageBeepsAndDrawsNothing) {
  recordJob(1, labelSheet);
  inPreview([&] {
    // Picture and rectangle are taken before the offset changes, since they are the state that the
    // refused Page Down must leave alone.
    const QImage before = shownPageArea();
    const int top = state().Y1, left = state().X1;
    // Whatever shows the page must not be drawn again: the page rectangle
    // is moved where a paint would put it elsewhere, and then checked.
    state().x_offset = 200;
    QTest::keyClick(previewWindow(), Qt::Key_PageDown);
    QTest::qWait(100);
    EXPECT_EQ(services.beeps, 1);
    EXPECT_EQ(state().current_page, 1);
    EXPECT_EQ(state().Y1, top);
    EXPECT_EQ(state().X1, left);
    // QImage compares the contents, so one pixel drawn differently fails this.
    EXPECT_EQ(shownPageArea(), before);
  });
}

TEST_F(PreviewWindow, AJobWithoutPagesOpensAndEveryPaintBeeps) {
  recordJob(0);
  // inPreview normally waits for a page rectangle with some width, which a job without pages never
  // gets. The second argument replaces that condition: the first beep shows that a paint was
  // tried.
  inPreview(
      [&] {
        EXPECT_EQ(tk::GETPROPERTY(preview::kPreviewWindow, "Title").text(), "P\xE1gina [1/0]");
        // Opening has beeped already, so the count is read again here and the refresh has to add
        // at least one beep of its own.
        const int beeps = services.beeps;
        pvi::TK_PRINTER_PREVIEWREFRESH();
        QTest::qWait(100);
        EXPECT_GT(services.beeps, beeps);
        EXPECT_EQ(state().X1 + state().X2 + state().Y1 + state().Y2, 0);
        // No page shown: the grey ground.
        const QImage shown = shownPageArea();
        EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(128, 128, 128));
      },
      [this] { return services.beeps > 0; });
}

TEST_F(PreviewWindow, SavingDisabledGreysTheButtonAndLeavesCtrlSUnbound) {
  for (bool disabled : {false, true}) {
    SCOPED_TRACE(disabled ? "save disabled" : "save allowed");
    recordJob(1, labelSheet);
    // Set between recording and inPreview, because the preview opens when inPreview ends the job.
    job().save_disabled = disabled;
    inPreview([&] {
      EXPECT_EQ(button("b7")->isEnabled(), !disabled);
      // Each window keeps its own list of hot keys, so Ctrl+S is looked up in all three; finding
      // it in one says nothing of the others.
      for (const char* window : {preview::kPreviewWindow, preview::kPageArea, preview::kThumbnailPane}) {
        const tk::Window& w = tki::getWindow(window);
        const bool bound = std::any_of(w.hotkeys.begin(), w.hotkeys.end(), [](const tk::HotKey& h) {
          return h.modifiers == tk::MOD_CONTROL && h.key == 'S';
        });
        EXPECT_EQ(bound, !disabled) << window;
      }
    });
    // TearDown frees only the context held at the end of the test, so each turn frees its own. The
    // zero keeps TearDown from deleting the same handle again.
    platform::gdi::DeleteDC(job().printer_dc);
    job().printer_dc = 0;
  }
}

TEST_F(PreviewWindow, ASecondPreviewRequestLeavesTheOpenOneAsItIs) {
  recordJob(2, labelSheet);
  inPreview([&] {
    // Moving to page 2 first makes a restart visible: a preview opened anew would be back on page
    // 1.
    QTest::keyClick(previewWindow(), Qt::Key_PageDown);
    QTest::qWait(50);
    QWidget* window = previewWindow();
    pvi::TK_PRINTER_SHOWPREVIEW();  // returns at once: no second loop
    EXPECT_EQ(previewWindow(), window);
    EXPECT_EQ(state().current_page, 2);
    EXPECT_TRUE(window->isVisible());
  });
}

TEST_F(PreviewWindow, ASecondJobWhileThePreviewIsOpenLeavesItWithItsOwnJob) {
  recordJob(1, labelSheet);
  // pageFileOf builds the name from the current job's stamp, so the names and handles of the shown
  // job are kept before the second recording replaces them.
  const std::string shownPage = pageFileOf(1);
  const std::optional<std::string> shownStamp = job().job_stamp;
  const platform::gdi::Handle shownPrinter = job().printer_dc;
  std::vector<std::string> refusedPages;
  inPreview([&] {
    // IMPRIME again, from the main window that the preview leaves enabled:
    // a job of three pages, whose preview call returns at once.
    recordJob(3, labelSheet);
    // Also collected before ENDPRINTDOC, after which the stamp is again that of the shown job.
    for (int page = 1; page <= 3; ++page) refusedPages.push_back(pageFileOf(page));
    // Shows that the third page was really written, so its absence after ENDPRINTDOC means it was
    // deleted.
    ASSERT_TRUE(fs::exists(refusedPages[2]));
    print::ENDPRINTDOC();
    for (const std::string& page : refusedPages) EXPECT_FALSE(fs::exists(page)) << "nothing will show " << page;
    EXPECT_TRUE(fs::exists(shownPage));
    // The refused job gives the record back: stamp, printer context, page count and messages are
    // those of the open preview, on which its later printing, saving and closing are checked.
    EXPECT_EQ(job().job_stamp, shownStamp);
    EXPECT_EQ(job().printer_dc, shownPrinter);
    EXPECT_EQ(job().page_count, 1);
    EXPECT_EQ(job().print_messages, print::printMessagesFor("ES"));

    // Its texts and its page.
    ASSERT_TRUE(waitActive(previewWindow()));
    // Home makes the preview show its page again although it is already on page 1. A count left
    // over from the second job would give [1/3] in the title.
    QTest::keyClick(previewWindow(), Qt::Key_Home);
    EXPECT_TRUE(QTest::qWaitFor([] {
      return tk::GETPROPERTY(preview::kPreviewWindow, "Title").text() == "P\xE1gina [1/1]";
    })) << tk::GETPROPERTY(preview::kPreviewWindow, "Title").text();

    // Printing sends its one page.
    QTest::keyClick(previewWindow(), Qt::Key_P, Qt::ControlModifier);
    QWidget* dialog = tki::windowWidget(preview::kPrintDialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }));
    static_cast<QPushButton*>(control(preview::kPrintDialog, "Ok"))->click();
    ASSERT_TRUE(cupsd.waitForJobs());
    const std::vector<std::string> printed = cupsd.printedFiles();
    ASSERT_EQ(printed.size(), 1u);
    // The line break in the searched text matters: without it, a count of 10 or more starting with
    // 1 would match too.
    EXPECT_NE(barcode_testing::runProgram("pdfinfo", {printed[0]}).out.find("Pages:           1\n"),
              std::string::npos);

    // Saving writes its one page.
    services.saveAnswers.push_back(services.temp + "sheet.png");
    pvi::TK_PRINTER_SAVEPAGES();
    EXPECT_TRUE(fs::exists(services.temp + "sheet_0001.PNG"));
    EXPECT_FALSE(fs::exists(services.temp + "sheet_0002.PNG"));

    // Closing deletes its page.
    ASSERT_TRUE(waitActive(previewWindow()));
    QTest::keyClick(previewWindow(), Qt::Key_Escape);
    EXPECT_FALSE(tk::ISWINDOWDEFINED(preview::kPreviewWindow));
  });
  EXPECT_FALSE(fs::exists(shownPage));
  // Looks for the part common to page file names, so a page left by either job is found whatever
  // its stamp.
  for (const auto& entry : fs::directory_iterator(services.temp)) {
    EXPECT_EQ(entry.path().filename().string().find(print::kPageFileInfix), std::string::npos) << entry.path();
  }
  EXPECT_EQ(job().current_dc, shownPrinter);
}

TEST_F(PreviewWindow, TheGoToPageDialogKeepsItsValueAndOkAndEnterDifferInTheFocus) {
  recordJob(5, labelSheet);
  inPreview([&] {
    // The dialog is defined with the preview and stays hidden until asked for, so its controls can
    // be read before it is shown. The range 1 to 5 matches the five pages recorded.
    auto* spinner = static_cast<QSpinBox*>(control(preview::kGoToDialog, "Spinner_1"));
    QWidget* dialog = tki::windowWidget(preview::kGoToDialog);
    EXPECT_EQ(spinner->value(), 1);
    EXPECT_EQ(spinner->minimum(), 1);
    EXPECT_EQ(spinner->maximum(), 5);

    // Ctrl+G: the dialog over a disabled preview.
    QTest::keyClick(previewWindow(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }));
    EXPECT_FALSE(previewWindow()->isEnabled());
    EXPECT_FALSE(tki::windowWidget(preview::kPageArea)->isEnabled());
    EXPECT_FALSE(tki::windowWidget(preview::kThumbnailPane)->isEnabled());
    spinner->setValue(4);
    static_cast<QPushButton*>(control(preview::kGoToDialog, "Ok"))->click();
    QTest::qWait(50);
    EXPECT_EQ(state().current_page, 4);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(previewWindow()->isEnabled());
    // Ok leaves the focus on the preview window, whereas Enter, Escape and Cancel below leave it
    // on the page area.
    EXPECT_EQ(QApplication::focusWidget(), previewWindow());

    // The button: the dialog shows the value chosen last, not the page.
    QTest::keyClick(previewWindow(), Qt::Key_Home);
    static_cast<QToolButton*>(button("bGoToPage"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }));
    // Home has gone back to page 1, yet the spinner still holds the 4 from before.
    EXPECT_EQ(spinner->value(), 4);
    spinner->setValue(2);
    ASSERT_TRUE(waitActive(dialog));
    QTest::keyClick(spinner, Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_EQ(state().current_page, 2);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), tki::windowWidget(preview::kPageArea));

    // Escape and Cancel leave the page as it was.
    for (bool byEscape : {true, false}) {
      QTest::keyClick(previewWindow(), Qt::Key_G, Qt::ControlModifier);
      ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }));
      // The page is 2 here, so a way out that applied the value by mistake would show as page 5.
      spinner->setValue(5);
      if (byEscape) {
        ASSERT_TRUE(waitActive(dialog));
        QTest::keyClick(spinner, Qt::Key_Escape);
      } else {
        static_cast<QPushButton*>(control(preview::kGoToDialog, "Cancel"))->click();
      }
      QTest::qWait(50);
      EXPECT_EQ(state().current_page, 2);
      EXPECT_FALSE(dialog->isVisible());
      EXPECT_TRUE(previewWindow()->isEnabled());
      EXPECT_EQ(QApplication::focusWidget(), tki::windowWidget(preview::kPageArea));
    }
  });
}

TEST_F(PreviewWindow, EachWayOfClosingDeletesThisJobsPageFilesOnly) {
  struct Way {
    const char* what;
    std::function<void()> close;
  };
  const Way ways[] = {
      {"button b6", [] { static_cast<QToolButton*>(button("b6"))->click(); }},
      {"Escape", [] { QTest::keyClick(previewWindow(), Qt::Key_Escape); }},
      {"Ctrl+C in the page area",
       [] {
         // The key goes to the widget that has the focus, so this way tests the page area's own
         // Ctrl+C and not the preview window's.
         tk::DOMETHOD(preview::kPageArea, "SetFocus");
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
       }},
      {"Alt+F4", [] { QTest::keyClick(previewWindow(), Qt::Key_F4, Qt::AltModifier); }},
      {"the window manager", [] { previewWindow()->close(); }},
  };
  // A page file of another job, which must stay.
  const std::string other = services.temp + print::pageFileName("00000001", 1);
  std::ofstream(other) << "another job's page";
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    recordJob(2, labelSheet);
    // Names are taken while this turn's stamp is current, to be checked after the preview has
    // closed.
    const std::string first = pageFileOf(1), second = pageFileOf(2);
    bool closed = false;
    inPreview([&] {
      ASSERT_TRUE(fs::exists(first));
      ASSERT_TRUE(fs::exists(second));
      job().current_dc = 0;  // what a drawing on a page would leave
      way.close();
      // Read inside the steps because inPreview closes whatever is still open after them; read
      // later, it would be true even if this way had done nothing.
      closed = !tk::ISWINDOWDEFINED(preview::kPreviewWindow);
    });
    EXPECT_TRUE(closed);
    for (const char* window : {preview::kPreviewWindow, preview::kWaitWindow, preview::kPrintDialog,
                               preview::kGoToDialog, preview::kThumbnailPane, preview::kPageArea}) {
      EXPECT_FALSE(tk::ISWINDOWDEFINED(window)) << window;
    }
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_EQ(job().current_dc, job().printer_dc);
    // Handlers left behind would pile up over the five turns, so the list must be empty after each
    // one.
    EXPECT_EQ(tki::TK_SYSDATA.records.event_handlers.size(), 0u);
    platform::gdi::DeleteDC(job().printer_dc);
    job().printer_dc = 0;
  }
}

TEST_F(PreviewWindow, ClosingWhenThePageFilesCannotBeDeletedStillEndsThePreview) {
  recordJob(1, labelSheet);
  inPreview([&] {
    // Someone else removed the page file already.
    fs::remove(pageFileOf(1));
    QTest::keyClick(previewWindow(), Qt::Key_Escape);
  });
  EXPECT_FALSE(tk::ISWINDOWDEFINED(preview::kPreviewWindow));
  // The program goes on: another job opens its own preview.
  platform::gdi::DeleteDC(job().printer_dc);
  recordJob(1, labelSheet);
  // Set only from within the steps, so it stays false if the second preview never opens.
  bool opened = false;
  inPreview([&] { opened = tk::ISWINDOWDEFINED(preview::kPreviewWindow); });
  EXPECT_TRUE(opened);
}

TEST_F(PreviewWindow, ACallersModalWindowAndTheCloseModeComeBackAfterThePreview) {
  tki::DEFINEWINDOW({.name = "Modal_W", .title = "Modal", .width = 200, .height = 100, .modal = true});
  tki::DEFINETEXTBOX({.name = "Edit_1", .col = 10, .row = 10});
  tki::ENDWINDOW();
  show({"Modal_W"});
  const tk::Handle modal = tk::windowHandle("Modal_W");
  // Preconditions: without an active modal window at the start, the checks after the preview would
  // prove no restoring.
  ASSERT_TRUE(tki::TK_SYSDATA.settings.modal_active);
  ASSERT_EQ(tki::TK_SYSDATA.settings.modal_window, modal);
  // Any value other than the preview's own 1 would do; it makes both the change while open and the
  // return to 3 visible.
  tki::TK_SYSDATA.settings.interactive_close = 3;
  recordJob(1, labelSheet);
  inPreview([&] {
    // While the preview is open nothing is modal, and the preview closes
    // what the user closes without asking.
    EXPECT_FALSE(tki::TK_SYSDATA.settings.modal_active);
    EXPECT_EQ(tki::TK_SYSDATA.settings.modal_window, 0);
    EXPECT_FALSE(tki::windowWidget("Modal_W")->isEnabled());
    EXPECT_EQ(tki::TK_SYSDATA.settings.interactive_close, 1);
  });
  EXPECT_TRUE(tki::TK_SYSDATA.settings.modal_active);
  EXPECT_EQ(tki::TK_SYSDATA.settings.modal_window, modal);
  QWidget* modalWidget = tki::windowWidget("Modal_W");
  EXPECT_TRUE(modalWidget->isEnabled());
  // The modal state returns as a whole: flag and handle, the modal window enabled and the main
  // window disabled beneath it.
  EXPECT_FALSE(tki::windowWidget("Main_W")->isEnabled());
  // Activation arrives through the event loop, so it is waited for before the focus is checked.
  // The focus is expected on the window itself, not on its text box.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == modalWidget; }));
  EXPECT_EQ(QApplication::focusWidget(), modalWidget);
  EXPECT_EQ(tki::TK_SYSDATA.settings.interactive_close, 3);
}

}  // namespace
