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

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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

// Shows the windows, runs their init actions, gives each the focus of its
// first tab stop, then runs an event loop that ends when all of them have
// been released. A set with the main window never returns: releasing the
// main window ends the process.
void ACTIVATEWINDOW(const std::vector<std::string>& names, ActivateOptions options = {});

}  // namespace internal

// ---- operations ---------------------------------------------------------------

// Selects the toolkit's message set; toolkit_language becomes the code.
void INITMESSAGES(const std::string& code);

// Window methods: "Center" (the outer rectangle centred on the whole primary
// screen), "Release" (releasing the main window ends the process with exit
// code 0), "Show", "Hide", "Enable", "Disable", "SetFocus".
void DOMETHOD(const std::string& window, const std::string& method);
// Control methods: "SetFocus", "Show", "Hide", "Enable", "Disable".
void DOMETHOD(const std::string& window, const std::string& control, const std::string& method);

// Control properties: "Value" (a text box's text), "Caption".
Value GETPROPERTY(const std::string& window, const std::string& control, const std::string& property);
// Window properties: "Title", "Col", "Row", "Width", "Height".
Value GETPROPERTY(const std::string& window, const std::string& property);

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

}  // namespace toolkit
