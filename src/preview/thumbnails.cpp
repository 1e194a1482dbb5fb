// The thumbnail pane: a picture of every page, made once per preview, that
// shows its page when clicked, and follows the page shown.

#include <QCoreApplication>
#include <QEventLoop>

#include <string>

#include "graphics/graphics.h"
#include "preview/common.h"
#include "preview/preview.h"
#include "toolkit/toolkit.h"

namespace preview::internal {

namespace tk = toolkit;
namespace tki = toolkit::internal;

namespace {

// Pages count from 1, so the first picture is "Image1", the name CREATETHUMBNAILS looks for to
// tell whether the pictures exist.
std::string pictureName(int page) { return "Image" + std::to_string(page); }

}  // namespace

// The virtual height counts 10 pixels of gap per picture: ten pictures 132 high need 1420 plus the
// window's borders, more than the 1014 of the pane on a 1080-pixel screen, so the pane scrolls.
// Where they fit, the height becomes one more than the pane's own.
ThumbnailGeometry thumbnailGeometry() {
  const int width = pageWidth(), height = pageHeight();
  const double factor = height > width ? 0.44 : 0.26;
  const platform::ScreenMetrics s = screen();
  ThumbnailGeometry g;
  g.width = static_cast<int>(width * factor);
  g.height = static_cast<int>(height * factor);
  g.virtual_height = pageCount() * (g.height + 10) + s.hScrollHeight + s.captionHeight + 2 * s.frameHeight + 7;
  g.scrollable = g.virtual_height > s.height - 66;
  if (!g.scrollable) g.virtual_height = s.height - 65;
  return g;
}

void defineThumbnailPane() {
  const ThumbnailGeometry g = thumbnailGeometry();
  // Kept for TK_PRINTER_SHOWPREVIEW, which disables the scroll bars of a pane that does not
  // scroll, and for followPageShown, which then leaves the pane alone.
  state().thumbs_scrollable = g.scrollable;
  const platform::ScreenMetrics s = screen();
  tki::DEFINEWINDOW({.name = kThumbnailPane, .title = text(28), .col = 5, .row = 0, .width = 130,
                     .height = s.height - 66, .backcolor = tk::Color{128, 128, 128}, .child = true,
                     .nominimize = true, .nomaximize = true, .nosize = true, .nosysmenu = true,
                     .visible = false, .virtual_width = 131, .virtual_height = g.virtual_height,
                     .row_height = g.height + 10,
                     // Closed by the window manager (its Alt+F4 among others): the
                     // preview's keys hold in the pane, so the preview closes.
                     .onclose = [] { TK_PRINTER_PREVIEWCLOSE(); }});
  TK_PRINTER_SET_K_EVENTS(kThumbnailPane);
  tki::ENDWINDOW();
}

// The key does not press the toolbar button, so the button's state is flipped here first;
// TK_PRINTER_PROCESSTHUMBNAILS reads that state to choose between showing and hiding.
bool TK_PRINTER_THUMBNAILTOGGLE() {
  const bool pressed = tk::GETPROPERTY(kPreviewWindow, "thumbswitch", "Value").logical();
  tk::SETPROPERTY(kPreviewWindow, "thumbswitch", "Value", !pressed);
  TK_PRINTER_PROCESSTHUMBNAILS();
  return false;
}

void TK_PRINTER_PROCESSTHUMBNAILS() {
  const platform::ScreenMetrics s = screen();
  if (tk::GETPROPERTY(kPreviewWindow, "thumbswitch", "Value").logical()) {
    CREATETHUMBNAILS();
    state().quadrant_shift = 90;
    state().page_scale = pageScaleFor(0.58);
    // The pane takes columns 5 to 135, so the preview starts at 138 and ends 10 pixels before the
    // screen's right edge: 138 + (width - 148). Without the pane it starts at 51.
    tk::SETPROPERTY(kPreviewWindow, "Width", s.width - 148);
    tk::SETPROPERTY(kPreviewWindow, "Col", 138);
    tk::DOMETHOD(kThumbnailPane, "Show");
  } else {
    state().quadrant_shift = 0;
    state().page_scale = pageScaleFor(0.63);
    tk::SETPROPERTY(kPreviewWindow, "Width", s.width - 103);
    tk::SETPROPERTY(kPreviewWindow, "Col", 51);
    tk::DOMETHOD(kThumbnailPane, "Hide");
    tk::DOMETHOD(kPreviewWindow, "SetFocus");
  }
}

void CREATETHUMBNAILS() {
  if (tk::ISCONTROLDEFINED(kThumbnailPane, "Image1")) return;
  tk::DOMETHOD(kWaitWindow, "Show");
  // The wait window is drawn before the pictures take their time; the
  // user's input waits until they are done.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  const ThumbnailGeometry g = thumbnailGeometry();
  for (int page = 1; page <= pageCount(); ++page) {
    const std::string name = pictureName(page);
    // The page is captured by value, as the loop's variable is gone by the time of a click. With
    // pictures 132 high, page 3 stands at row 2 * 142 + 10 = 294.
    tki::DEFINEIMAGE({.name = name, .window = kThumbnailPane, .col = 10, .row = (page - 1) * (g.height + 10) + 10,
                      .width = g.width, .height = g.height, .action = [page] {
                        state().current_page = page;
                        TK_PRINTER_PREVIEWREFRESH();
                      }});
    const graphics::Handle bitmap =
        graphics::GX_BITMAPLOADEMF(pageFile(page), {255, 255, 255}, g.width, g.height);
    graphics::GX_TKSETIMAGE(kThumbnailPane, name, bitmap);
    tk::SETPROPERTY(kThumbnailPane, name, "ToolTip", text(1) + " " + std::to_string(page) + " [Click]");
  }
  tk::DOMETHOD(kWaitWindow, "Hide");
}

void TK_PRINTER_SETVSCROLLVALUE(toolkit::DeviceHandle window, int position) {
  tk::SendScrollMessage(window, tk::SB_VERT, tk::SB_THUMBPOSITION, position);
}

void followPageShown() {
  toolkit::PreviewState& s = state();
  const std::string name = pictureName(s.current_page);
  // A second call for the same page does nothing, so a pane the user has scrolled by hand stays
  // put. The page is recorded only past this test: one shown before its picture exists is still
  // followed later.
  if (!tk::ISCONTROLDEFINED(kThumbnailPane, name) || !s.thumbs_scrollable ||
      s.current_page == s.last_synced_page) {
    return;
  }
  s.last_synced_page = s.current_page;
  const tk::Handle pane = tk::windowHandle(kThumbnailPane);
  const int row = static_cast<int>(tk::GETPROPERTY(kThumbnailPane, name, "Row").number());
  int min = 0, max = 0;
  tk::GetScrollRange(pane, tk::SB_VERT, &min, &max);
  const int position = tk::GetScrollPos(pane, tk::SB_VERT);
  // The last page goes to the end and the first to the start. Others scroll to 9 less than their
  // row, 285 for row 294, which leaves some of the gap above the picture, but not past the end.
  if (s.current_page == pageCount()) {
    if (position != max) TK_PRINTER_SETVSCROLLVALUE(pane, max);
  } else if (s.current_page == 1) {
    if (position != 0) TK_PRINTER_SETVSCROLLVALUE(pane, 0);
  } else if (row - 9 < max) {
    TK_PRINTER_SETVSCROLLVALUE(pane, row - 9);
  } else if (position != max) {
    TK_PRINTER_SETVSCROLLVALUE(pane, max);
  }
}

}  // namespace preview::internal
