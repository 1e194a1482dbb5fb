#pragma once
// The window toolkit over Qt Widgets. Windows and controls are addressed by
// name, matched without regard to case. A definition of a window opens with
// internal::DEFINEWINDOW and closes with internal::ENDWINDOW; controls and
// hot keys defined with an empty window name meanwhile belong to it. Misuse
// (an undefined window or control, a name defined twice, a second main
// window) ends the program through errors::MSGTKERROR.
//
// Texts are Windows-1252 bytes. Positions are column, row of the top-left
// corner in pixels of the parent's client area; font sizes are points, drawn
// as at 96 dpi whatever the screen's resolution.

#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/gdi/gdi.h"
#include "toolkit/sysdata.h"

namespace toolkit {

using Action = std::function<void()>;

struct Color {
  int red = 0;
  int green = 0;
  int blue = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

// Virtual-key codes and hot-key modifiers, with the platform's values.
enum : int {
  VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
  VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
  VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
  VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D,
  VK_F1 = 0x70, VK_F4 = 0x73, VK_F12 = 0x7B,
};
enum : int { MOD_NONE = 0, MOD_ALT = 1, MOD_CONTROL = 2, MOD_SHIFT = 4 };

// A property's value: nothing, a logical, a number or a text.
class Value {
 public:
  Value() = default;
  Value(bool logical) : v_(logical) {}
  Value(double number) : v_(number) {}
  Value(int number) : v_(static_cast<double>(number)) {}
  Value(std::string text) : v_(std::move(text)) {}

  bool isText() const { return std::holds_alternative<std::string>(v_); }
  bool isNumber() const { return std::holds_alternative<double>(v_); }
  bool isLogical() const { return std::holds_alternative<bool>(v_); }
  bool isNil() const { return std::holds_alternative<std::monostate>(v_); }
  // The value as that type, or the type's empty value when it is another.
  std::string text() const { return isText() ? std::get<std::string>(v_) : std::string(); }
  double number() const { return isNumber() ? std::get<double>(v_) : 0.0; }
  bool logical() const { return isLogical() && std::get<bool>(v_); }

 private:
  std::variant<std::monostate, bool, double, std::string> v_;
};

// ---- definitions ------------------------------------------------------------

struct WindowOptions {
  std::string name{};
  std::string title{};
  int col = 0;
  int row = 0;
  int width = 0;   // outer size, frame included
  int height = 0;
  Action init{};     // runs when the window is activated
  Action release{};  // runs when the window is released
  std::optional<Color> backcolor{};
  Action paint{};
  bool main = false;   // the program's main window: releasing it ends the program
  bool child = false;  // a top-level window owned by the main window
  std::string icon{};    // resource name
  std::string fontname = "Arial";  // for controls that name no font
  int fontsize = 9;
  bool nominimize = false;
  bool nomaximize = false;
  bool nosize = false;
  bool nosysmenu = false;  // also no close box
  bool nocaption = false;
  bool topmost = false;
  bool visible = true;     // false: activated hidden, shown later by "Show"
  bool modal = false;      // while it is active every other window is disabled
  bool splitchild = false; // a band of the split box being defined in its window
  // A virtual size larger than the window gives it a scroll bar in that
  // direction; scrolling moves its controls.
  int virtual_width = 0;
  int virtual_height = 0;
  // For a window that shows a column of equal rows (pictures), their pitch
  // in pixels: a notch of the wheel moves it by a row, and a press in the
  // vertical bar's trough by the rows it shows whole, as a list scrolls.
  // 0: a page step is 20 positions, and so is a notch.
  int row_height = 0;
  // Scroll events: arrow steps, and positions (page steps, ends, the thumb).
  Action scrollup{};
  Action scrolldown{};
  Action scrollleft{};
  Action scrollright{};
  Action hscrollbox{};
  Action vscrollbox{};
  // Runs instead of the release when the user closes the window (its
  // close box, the window manager).
  Action onclose{};
};

struct LabelOptions {
  std::string name{};
  std::string window{};  // "" while a definition is open: that window
  int col = 0;
  int row = 0;
  std::string caption{};
  int width = 120;
  int height = 24;
  std::string fontname{};  // "": the window's font
  int fontsize = 0;      // 0: the window's size
  bool bold = false;
  bool italic = false;
  bool transparent = false;
  std::optional<Color> backcolor{};
  std::optional<Color> fontcolor{};
  bool autosize = false;  // as wide as the caption, as high as the font size + 16 (+ 12 under 12 points)
  bool centeralign = false;
  bool rightalign = false;
  std::string tooltip{};
};

struct TextBoxOptions {
  std::string name{};
  std::string window{};
  int col = 0;
  int row = 0;
  int width = 120;
  int height = 24;
  std::string value{};
  std::string fontname{};
  int fontsize = 0;
  std::string tooltip{};
  int maxlength = 0;  // characters; 0: no limit
  bool uppercase = false;
  bool lowercase = false;
  bool readonly = false;
  bool notabstop = false;
  Action onenter{};
  Action onchange{};
};

struct MixedButtonOptions {
  std::string name{};
  std::string window{};
  int col = 0;
  int row = 0;
  std::string caption{};
  Action action{};
  int width = 100;
  int height = 28;
  std::string fontname{};
  int fontsize = 0;
  std::string tooltip{};
  bool flat = false;
  bool bold = false;
  bool notabstop = false;
};

struct SpinnerOptions {
  std::string name{};
  std::string window{};
  int col = 0;
  int row = 0;
  int width = 120;
  int height = 24;
  int value = 0;
  int rangemin = 1;
  int rangemax = 100;
  std::string fontname{};
  int fontsize = 0;
  std::string tooltip{};
  Action onchange{};
};

// Options one below the other; the value is the 1-based option chosen.
struct RadioGroupOptions {
  std::string name{};
  std::string window{};
  int col = 0;
  int row = 0;
  std::vector<std::string> options{};
  int value = 0;
  int width = 120;
  int spacing = 25;
  std::string fontname{};
  int fontsize = 0;
  Action onchange{};
};

// A drop-down list; the value is the 1-based item chosen.
struct ComboBoxOptions {
  std::string name{};
  std::string window{};
  int col = 0;
  int row = 0;
  int width = 120;
  int height = 24;
  std::vector<std::string> items{};
  int value = 0;
  std::string fontname{};
  int fontsize = 0;
  Action onchange{};
};

struct FrameOptions {
  std::string name{};
  std::string window{};
  int col = 0;
  int row = 0;
  int width = 140;
  int height = 140;
  std::string caption{};
  std::string fontname{};
  int fontsize = 0;
};

struct CheckBoxOptions {
  std::string name{};
  std::string window{};
  int col = 0;
  int row = 0;
  int width = 100;
  int height = 28;
  std::string caption{};
  bool value = false;
  std::string fontname{};
  int fontsize = 0;
  Action onchange{};
};

// A picture: a resource or file name, or none until a bitmap is set.
struct ImageOptions {
  std::string name{};
  std::string window{};
  int col = 0;
  int row = 0;
  int width = 0;
  int height = 0;
  std::string picture{};
  Action action{};  // a click
  std::string tooltip{};
};

// A split box lies along the top of its window's client area; its bands
// (toolbars and split child windows) lie one row below the other.
struct SplitBoxOptions {
  std::string window{};
};

// A toolbar band of the open split box, or a toolbar along the top of the
// window when no split box is open. Its buttons follow until ENDTOOLBAR.
struct ToolBarOptions {
  std::string name{};
  std::string window{};
  std::string caption{};  // the band's caption
  int buttonwidth = 40;
  int buttonheight = 32;
  int imagewidth = 24;
  int imageheight = 24;
  bool flat = true;
};

struct ToolButtonOptions {
  std::string name{};
  std::string picture{};  // a bitmap resource (":/bitmaps/NAME") or a picture file
  std::string tooltip{};
  Action action{};
  bool check = false;      // stays pressed until pressed again
  bool separator = false;  // a separator follows it
};

struct ActivateOptions {
  // Show and initialise the windows, then return instead of running a loop.
  bool nowait = false;
};

namespace internal {

void DEFINEWINDOW(const WindowOptions& options);
void ENDWINDOW();

// A system hot key of a window, live only while that window is the active
// one. key is a virtual-key code, modifiers a sum of MOD_ values.
void DEFINEHOTKEY(const std::string& window, int modifiers, int key, Action action);

void DEFINELABEL(const LabelOptions& options);
void DEFINETEXTBOX(const TextBoxOptions& options);
void DEFINEMIXEDBUTTON(const MixedButtonOptions& options);
void DEFINESPINNER(const SpinnerOptions& options);
void DEFINERADIOGROUP(const RadioGroupOptions& options);
void DEFINECOMBOBOX(const ComboBoxOptions& options);
void DEFINEFRAME(const FrameOptions& options);
void DEFINECHECKBOX(const CheckBoxOptions& options);
void DEFINEIMAGE(const ImageOptions& options);

void DEFINESPLITBOX(const SplitBoxOptions& options = {});
void ENDSPLITBOX();
void DEFINETOOLBAR(const ToolBarOptions& options);
void DEFINETOOLBUTTON(const ToolButtonOptions& options);
void ENDTOOLBAR();

// Puts a bitmap into an image control, which owns it from then on and takes
// its size; the bitmap it held is released when release is true.
void setImageBitmap(const std::string& window, const std::string& control,
                    platform::gdi::Handle bitmap, bool release = true);

// Modal bookkeeping around a preview or another window set that must take
// over from an active modal window: suspend gives back the modal window's
// handle (0 when none was active), disabled and no longer modal; resume
// makes it the active modal window again, enabled and focused, with every
// other window except split children disabled.
platform::gdi::Handle suspendModal();
void resumeModal(platform::gdi::Handle modal);


// Shows the windows, runs their init actions, gives each the focus of its
// first tab stop, then runs an event loop that ends when all of them have
// been released, or when the program ends. A set with the main window
// returns once the program ends, every window released.
void ACTIVATEWINDOW(const std::vector<std::string>& names, ActivateOptions options = {});

// The program's end (releasing the main window, or an end signal): the
// release actions of every activated window run, the windows are hidden,
// modal dialogs are answered as cancelled, and every loop ends, each
// returning to its caller, so that the code under each loop finishes and
// its destructors run. No loop starts after it. Once only.
void endProgram();
// True once endProgram has run: the code under a loop that ended learns
// that the program is ending rather than that its windows were closed.
bool programEnding();

}  // namespace internal

// ---- operations ---------------------------------------------------------------

using platform::gdi::Handle;

// Selects the toolkit's message set; toolkit_language becomes the code.
void INITMESSAGES(const std::string& code);

// Window methods: "Center" (the outer rectangle centred on the primary
// screen's available area, wherever that screen lies on the desktop),
// "Release" (releasing the main window ends the program: endProgram),
// "Show", "Hide", "Enable", "Disable", "SetFocus", "ToFront" (a shown
// window, minimised or behind others, comes to the front, active).
void DOMETHOD(const std::string& window, const std::string& method);
// Control methods: "SetFocus", "Show", "Hide", "Enable", "Disable".
void DOMETHOD(const std::string& window, const std::string& control, const std::string& method);

// Control properties: "Value" (a text box's text, a spinner's number, the
// 1-based choice of a radio group or combo box, whether a check box is
// ticked or a check button pressed), "Caption", "ToolTip", "Enabled", and
// "Col", "Row", "Width", "Height" (virtual positions in a scrolled window).
Value GETPROPERTY(const std::string& window, const std::string& control, const std::string& property);
// A text box also gives "MaxLength" (0: no limit).
// Window properties: "Title", "Col", "Row", "Width", "Height", "Enabled",
// "Visible", "Focused" (it or a control of it has the keyboard focus).
Value GETPROPERTY(const std::string& window, const std::string& property);
// Sets "Value", "ToolTip", "Caption", "RangeMin", "RangeMax" of a control;
// setting a value does not run the control's change event.
void SETPROPERTY(const std::string& window, const std::string& control, const std::string& property,
                 const Value& value);
// Sets "Title", "Col", "Row", "Width", "Height" of a window.
void SETPROPERTY(const std::string& window, const std::string& property, const Value& value);
// A window's title in Unicode, for names the code page cannot hold (a
// printer's, as CUPS gives it).
void setWindowTitle(const std::string& window, const QString& title);

// Puts a text into a text box as typing it would: the box's own checks
// apply (only characters of the code page, letters turned to upper case in
// a box that does so, at most its maximum length). The box keeps the text
// only when it takes all of it; its change event runs as for typing.
enum class TextEntry { Taken, NotInCodePage, TooLong };
TextEntry enterText(const std::string& window, const std::string& control, const QString& text);

// Whether a window or a control of it is defined.
bool ISWINDOWDEFINED(const std::string& window);
bool ISCONTROLDEFINED(const std::string& window, const std::string& control);

// Modal message boxes owned by the active window; the title is "" unless given.
bool MSGYESNO(const std::string& text, const std::string& title = "");
void MSGINFO(const std::string& text, const std::string& title = "");
void MSGSTOP(const std::string& text, const std::string& title = "");

// In an action: the name of the window whose event runs.
const std::string& event_window();

// A font size in points as the pixel height of its characters at 96 dpi.
int pointsToPixels(int points);

// ---- window handles --------------------------------------------------------
// Windows and controls also travel as handles (0: none), as drawing contexts
// and the window manager's calls know them.

Handle windowHandle(const std::string& window);
Handle controlHandle(const std::string& window, const std::string& control);

// Scroll bars of a window with a virtual size, with the platform's numbers.
enum : int { SB_HORZ = 0, SB_VERT = 1, SB_BOTH = 3 };
enum : int {
  SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1,
  SB_PAGEUP = 2, SB_PAGELEFT = 2, SB_PAGEDOWN = 3, SB_PAGERIGHT = 3,
  SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6, SB_LEFT = 6, SB_BOTTOM = 7, SB_RIGHT = 7,
};
enum : int { ESB_ENABLE_BOTH = 0, ESB_DISABLE_BOTH = 3 };
bool SetScrollRange(Handle window, int bar, int min, int max);
bool GetScrollRange(Handle window, int bar, int* min, int* max);
int SetScrollPos(Handle window, int bar, int position);  // the previous position; 0 without the bar
int GetScrollPos(Handle window, int bar);
bool EnableScrollBar(Handle window, int bars, int arrows);
bool IsScrollBarEnabled(Handle window, int bar);
// A scroll message (WM_HSCROLL with SB_HORZ, WM_VSCROLL with SB_VERT) as the
// toolkit processes it: the bar moves, the controls follow, and the
// window's scroll event for the message runs:
//
//   vertical line down / up     position + 1 / - 1   scrolldown / scrollup
//   vertical page up / down     position - 20 / + 20 vscrollbox
//   vertical top / bottom       0 / the maximum      vscrollbox
//   vertical thumb position p   p                    vscrollbox
//   horizontal line right/left  position + 1 / - 1   scrollright / scrollleft
//   horizontal page left/right  position - 20 / + 20 hscrollbox
//   horizontal thumb position p p                    hscrollbox
//   horizontal left / right end unchanged            none
//   thumb track (dragging)      unchanged            none
//
// Positions are held within the bar's range.
void SendScrollMessage(Handle window, int bar, int code, int position = 0);

// Marks the whole client area of a window for painting at the next paint,
// without clearing it first.
bool InvalidateRect(Handle window);

// The mouse pointer in client coordinates of a window or control.
struct ClientPoint {
  int col = 0;
  int row = 0;
};
ClientPoint cursorClientPosition(Handle window);

// The cursor shown over a window's client area: a cursor resource
// (":/cursors/NAME"), else a cursor file of that name, hot spot top-left;
// "" the standard arrow.
void setWindowCursor(Handle window, const std::string& cursor);

// ---- the global event handler ------------------------------------------------
// Handlers see the mouse messages that reach the toolkit's windows, in the
// platform's terms: the window or control that receives the message, its
// code and parameters. Over any window, moving the mouse gives WM_SETCURSOR
// to the toolkit window under the pointer (wParam: the handle of the window
// or control under it) and WM_MOUSEMOVE; buttons give their own messages
// (lParam: client column + row * 65536).

enum : unsigned {
  WM_SETCURSOR = 0x0020, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
};

struct Message {
  Handle window = 0;
  unsigned message = 0;
  std::intptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

// Registers a handler for every message; its id (> 0).
int installEventHandler(Action handler);
bool removeEventHandler(int id);
// In a handler: the message being handled.
const Message& currentMessage();
// Whether a handle is one of the toolkit's windows or controls.
bool isToolkitHandle(Handle handle);

}  // namespace toolkit
