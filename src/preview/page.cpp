// The page area: painting the page shown, the zoom, the magnifier cursor,
// the click on the page and scrolling while zoomed in.

#include <cstdint>

#include "errors/errors.h"
#include "platform/emf/emf.h"
#include "platform/gdi/gdi.h"
#include "platform/system/services.h"
#include "preview/common.h"
#include "preview/preview.h"
#include "toolkit/toolkit.h"

namespace preview::internal {

namespace gdi = platform::gdi;
namespace emf = platform::emf;
namespace tk = toolkit;

namespace {

// In pixels, either way from the centre. The scroll box formula agrees: position 0 gives 500 and
// position 100 gives -500.
constexpr int kScrollLimit = 500;

tk::Handle pageArea() { return tk::windowHandle(kPageArea); }

// No flag is kept: the page counts as zoomed in only while zoom equals the value zoomIn would set
// now, so a change of zoom_adjust must not come between the two.
bool zoomedIn() { return state().zoom == 1000 + state().zoom_adjust; }

// Back to the whole page: centred, the bars at rest and disabled.
void zoomOut() {
  toolkit::PreviewState& s = state();
  s.zoom = 0;
  s.x_offset = 0;
  s.y_offset = 0;
  tk::SetScrollPos(pageArea(), tk::SB_VERT, 50);
  tk::SetScrollPos(pageArea(), tk::SB_HORZ, 50);
  TK_PRINTER_PREVIEW_DISABLESCROLLBARS(pageArea());
}

struct ZoomTarget {
  int x_offset, y_offset, vertical, horizontal;
};

void zoomIn(ZoomTarget target) {
  toolkit::PreviewState& s = state();
  s.zoom = 1000 + s.zoom_adjust;
  s.x_offset = target.x_offset;
  s.y_offset = target.y_offset;
  tk::SetScrollPos(pageArea(), tk::SB_VERT, target.vertical);
  tk::SetScrollPos(pageArea(), tk::SB_HORZ, target.horizontal);
  TK_PRINTER_PREVIEW_ENABLESCROLLBARS(pageArea());
}

bool portrait() { return pageHeight() > pageWidth(); }

// Offsets and bar positions that show one quarter of the page.
ZoomTarget quarter(bool left, bool top) {
  // A positive offset moves the page right or down, which brings its left or top part into view.
  // The bar positions follow the scroll box formula, offset = -(position - 50) * 10: top 400 goes
  // with 10, left 100 with 40. Landscape's 500 is paired with 1, which that formula reads as 490.
  if (portrait()) return {left ? 100 : -100, top ? 400 : -400, top ? 10 : 90, left ? 40 : 60};
  return {left ? 500 : -500, top ? 300 : -300, top ? 20 : 80, left ? 1 : 99};
}

// An arrow step: the offset moves by the step and stops at the limit with a beep.
void step(int& offset, int by) {
  // Reaching the limit exactly beeps as well: 480 plus a step of 20 gives 500 and a beep. Only the
  // offset changes here; the scroll bars keep their positions.
  offset += by;
  if (offset >= kScrollLimit) {
    offset = kScrollLimit;
    platform::beep();
  } else if (offset <= -kScrollLimit) {
    offset = -kScrollLimit;
    platform::beep();
  }
  TK_PRINTER_PREVIEWREFRESH();
}

}  // namespace

emf::MetaFile openPageFile(const std::string& file) {
  emf::MetaFile page(emf::GetEnhMetaFileW(file));
  emf::EnhMetaHeader header;
  // With no buffer, GetEnhMetaFileBits only returns the size of the data held, so a header that
  // claims more bytes than that marks a file cut off.
  if (!page || !emf::GetEnhMetaFileHeader(page.get(), header) ||
      header.bytes > emf::GetEnhMetaFileBits(page.get(), 0, nullptr)) {
    return {};
  }
  return page;
}

int TK_PRINTER_GETPAGEWIDTH(toolkit::DeviceHandle dc) { return gdi::GetDeviceCaps(dc, gdi::HORZSIZE); }
int TK_PRINTER_GETPAGEHEIGHT(toolkit::DeviceHandle dc) { return gdi::GetDeviceCaps(dc, gdi::VERTSIZE); }

void TK_PRINTER_PREVIEW_ONPAINT() {
  toolkit::PreviewState& s = state();
  followPageShown();
  // A page number out of range is set to the nearest end and the call returns before BeginPaint,
  // so nothing is painted and the stored page rectangle stays as it was.
  if (s.current_page < 1) {
    s.current_page = 1;
    platform::beep();
    return;
  }
  if (s.current_page > pageCount()) {
    s.current_page = pageCount();
    platform::beep();
    return;
  }
  const tk::Handle area = pageArea();
  gdi::PaintStruct paint;
  gdi::BeginPaint(area, paint);
  // The scale travels as whole ten-thousandths: 3.5 pixels per millimetre becomes 35000.
  const PageRectangle page =
      TK_PRINTER_SHOWPAGE(pageFile(s.current_page), area, job().printer_dc,
                          static_cast<int>(s.page_scale * 10000), s.zoom, s.x_offset, s.y_offset, paint.hdc);
  gdi::EndPaint(area, paint);
  // The rectangle comes back as top, left, bottom, right. It is kept because
  // TK_PRINTER_SPLTCHLDMOUSECURSOR tests the mouse against the page as last painted.
  s.Y1 = page[0];
  s.X1 = page[1];
  s.Y2 = page[2];
  s.X2 = page[3];
  tk::SETPROPERTY(kPreviewWindow, "Title", previewCaption());
}

PageRectangle TK_PRINTER_SHOWPAGE(const std::string& file, toolkit::DeviceHandle window,
                                  toolkit::DeviceHandle printer, int scale, int zoom, int x_offset,
                                  int y_offset, toolkit::DeviceHandle paint_dc) {
  TK_PROCEDURE("_TK_PRINTER_SHOWPAGE");
  const emf::MetaFile page = openPageFile(file);
  gdi::Rect client;
  gdi::GetClientRect(window, &client);
  const std::int64_t width = client.right, height = client.bottom;
  // The whole client area is painted grey first and the page white on top, so no trace of an
  // earlier zoom or offset remains. Without a usable page file the white sheet stays empty.
  gdi::FillRect(paint_dc, client, gdi::GetStockObject(gdi::GRAY_BRUSH));

  // Integer arithmetic throughout, divisions truncating towards zero.
  const std::int64_t horzSize = gdi::GetDeviceCaps(printer, gdi::HORZSIZE);
  const std::int64_t vertSize = gdi::GetDeviceCaps(printer, gdi::VERTSIZE);
  const std::int64_t pw = horzSize * scale / 10000, ph = vertSize * scale / 10000;
  // The zoom adds this many pixels on each side, in proportion to the paper, so its shape is kept.
  // For 210 mm and zoom 1000 it is 280. With a client width of 1000 and scale 30000, pw is 630 and
  // x0 is 185, so at offset 0 the page runs from -95 to 1095.
  const std::int64_t zx = zoom * horzSize / 750, zy = zoom * vertSize / 750;
  const std::int64_t x0 = (width - pw) / 2, y0 = (height - ph) / 2;
  const auto pixel = [](std::int64_t v) { return static_cast<int>(v); };
  const gdi::Rect rect{pixel(x0 + x_offset - zx), pixel(y0 + y_offset - zy), pixel(x0 + pw + x_offset + zx),
                       pixel(y0 + ph + y_offset + zy)};
  gdi::FillRect(paint_dc, rect, gdi::GetStockObject(gdi::WHITE_BRUSH));
  if (page) emf::PlayEnhMetaFile(paint_dc, page.get(), rect);
  return {rect.top, rect.left, rect.bottom, rect.right};
}

void TK_PRINTER_ZOOM() {
  if (zoomedIn()) {
    zoomOut();
    TK_PRINTER_PREVIEWREFRESH();
    tk::DOMETHOD(kPreviewWindow, "SetFocus");
    return;
  }
  // This way in has no mouse position to go by, so it opens on the top left quarter. The focus
  // goes to the page area, and back to the preview window on zooming out.
  zoomIn(quarter(true, true));
  TK_PRINTER_PREVIEWREFRESH();
  tk::DOMETHOD(kPageArea, "SetFocus");
}

void TK_PRINTER_MOUSEZOOM(std::optional<bool> by_key) {
  // Only the presence of by_key counts: even a false value skips the test that the mouse is over
  // the page.
  if (!by_key && !TK_PRINTER_SPLTCHLDMOUSECURSOR()) return;
  if (zoomedIn()) {
    zoomOut();
  } else {
    const platform::ScreenMetrics s = screen();
    const toolkit::ToolkitSettings& mouse = toolkit::internal::TK_SYSDATA.settings;
    // The quarter is chosen against the middle of the screen, not of the page, with corrections
    // for what surrounds the page area. For a height of 1080, a caption of 30 and a frame of 5,
    // the dividing row is 540 - 80 = 460.
    const bool left = mouse.mouse_col <= s.width / 2 - state().quadrant_shift;
    const bool top = mouse.mouse_row <= s.height / 2 - (35 + s.captionHeight + s.frameHeight + 10);
    zoomIn(quarter(left, top));
    tk::DOMETHOD(kPageArea, "SetFocus");
  }
  TK_PRINTER_PREVIEWREFRESH();
}

void TK_PRINTER_SPLTCHLDMOUSECLICK() {
  // Called for its effect as well as its answer: it switches the cursor, so it has to run for
  // every message and not just for clicks.
  const bool over = TK_PRINTER_SPLTCHLDMOUSECURSOR();
  const tk::Message& message = tk::currentMessage();
  // Over the toolbar, the preview's keys are live. The page area has them
  // too, and keeps the focus there: its wheel scrolls the page zoomed in
  // after a press of any button.
  if (message.message == tk::WM_SETCURSOR &&
      message.wParam == static_cast<std::intptr_t>(tk::controlHandle(kPreviewWindow, "TOOLBAR_1")) &&
      !tk::GETPROPERTY(kPageArea, "Focused").logical()) {
    tk::DOMETHOD(kPreviewWindow, "SetFocus");
  }
  if (message.message == tk::WM_LBUTTONDOWN && over && tk::isToolkitHandle(message.window) &&
      message.window == pageArea()) {
    // The button is flipped before the zoom so that its pressed look follows the page's state.
    const bool pressed = tk::GETPROPERTY(kPreviewWindow, "b5", "Value").logical();
    tk::SETPROPERTY(kPreviewWindow, "b5", "Value", !pressed);
    TK_PRINTER_MOUSEZOOM();
  }
}

bool TK_PRINTER_SPLTCHLDMOUSECURSOR() {
  toolkit::PreviewState& s = state();
  const tk::ClientPoint at = tk::cursorClientPosition(pageArea());
  // The right and bottom edges are exclusive. The cursor is set only when the mouse crosses the
  // page's border, with glass_cursor_on remembering the side it was on.
  const bool over = at.col >= s.X1 && at.col < s.X2 && at.row >= s.Y1 && at.row < s.Y2;
  if (over && !s.glass_cursor_on) {
    s.glass_cursor_on = true;
    tk::setWindowCursor(pageArea(), "HP_GLASS");
  }
  if (!over && s.glass_cursor_on) {
    s.glass_cursor_on = false;
    tk::setWindowCursor(pageArea(), "");
  }
  return s.glass_cursor_on;
}

void TK_PRINTER_SCROLLLEFT() { step(state().x_offset, state().scroll_step); }
void TK_PRINTER_SCROLLRIGHT() { step(state().x_offset, -state().scroll_step); }
void TK_PRINTER_SCROLLUP() { step(state().y_offset, state().scroll_step); }
void TK_PRINTER_SCROLLDOWN() { step(state().y_offset, -state().scroll_step); }

void TK_PRINTER_HSCROLLBOXPROCESS() {
  // Position 50 is the centre and each position is worth 10 pixels: 30 gives an offset of 200,
  // which shows more of the page's left part.
  state().x_offset = -(tk::GetScrollPos(pageArea(), tk::SB_HORZ) - 50) * 10;
  TK_PRINTER_PREVIEWREFRESH();
}

void TK_PRINTER_VSCROLLBOXPROCESS() {
  state().y_offset = -(tk::GetScrollPos(pageArea(), tk::SB_VERT) - 50) * 10;
  TK_PRINTER_PREVIEWREFRESH();
}

void TK_PRINTER_PREVIEW_ENABLESCROLLBARS(toolkit::DeviceHandle window) {
  tk::EnableScrollBar(window, tk::SB_BOTH, tk::ESB_ENABLE_BOTH);
}

void TK_PRINTER_PREVIEW_DISABLESCROLLBARS(toolkit::DeviceHandle window) {
  tk::EnableScrollBar(window, tk::SB_BOTH, tk::ESB_DISABLE_BOTH);
}

void TK_PRINTER_PREVIEW_DISABLEHSCROLLBAR(toolkit::DeviceHandle window) {
  tk::EnableScrollBar(window, tk::SB_HORZ, tk::ESB_DISABLE_BOTH);
}

}  // namespace preview::internal
