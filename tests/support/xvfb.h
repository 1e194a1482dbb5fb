#pragma once
// A private X server (Xvfb) on a display of its own, 1920 x 1080 x 24, for
// running the real program in real windows: a connection to it, the
// top-level windows by title, what the screen shows, and optionally a
// window manager (openbox) that frames the windows and takes Alt+F4, as
// on a user's desktop.

// Qt first: Xlib's macros (Status, None, ...) would break its headers.
#include <QImage>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class Xvfb {
 public:
  Xvfb() {
    // A window may go between listing it and reading its title: that is no
    // reason to end the process, which Xlib's own handler would do.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // The server writes its display number, then a newline, once it listens.
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    ::close(fds[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    for (int attempt = 0; attempt < 100 && !connection_; ++attempt) {
      connection_ = XOpenDisplay(display_.c_str());
      if (!connection_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~Xvfb() {
    if (manager_ > 0) {
      ::kill(manager_, SIGTERM);
      ::waitpid(manager_, nullptr, 0);
    }
    if (connection_) XCloseDisplay(connection_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  const std::string& display() const { return display_; }

  // Starts openbox on the display; true once it manages the screen (it
  // has set its check window on the root window).
  bool startWindowManager() {
    if (!connection_ || manager_ > 0) return false;
    manager_ = ::fork();
    if (manager_ == 0) {
      ::setenv("DISPLAY", display_.c_str(), 1);
      ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const Atom check = XInternAtom(connection_, "_NET_SUPPORTING_WM_CHECK", False);
    for (int attempt = 0; attempt < 500; ++attempt) {
      Atom type;
      int format;
      unsigned long items = 0, after;
      unsigned char* value = nullptr;
      if (XGetWindowProperty(connection_, DefaultRootWindow(connection_), check, 0, 1, False, XA_WINDOW, &type,
                             &format, &items, &after, &value) == Success && value) {
        XFree(value);
        if (items == 1) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  Display* connection() const { return connection_; }

  // A viewable top-level window whose title (UTF-8) is exactly title.
  std::optional<Window> viewableWindow(const std::string& title) const {
    if (!connection_) return std::nullopt;
    Atom netName = XInternAtom(connection_, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(connection_, "UTF8_STRING", False);
    return viewableWindowUnder(DefaultRootWindow(connection_), title, netName, utf8, 3);
  }

  // Runs xdotool on this display (keys typed and pressed as a keyboard
  // does, into the window with focus); true when it succeeded.
  bool xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    const pid_t child = ::fork();
    if (child == 0) {
      ::setenv("DISPLAY", display().c_str(), 1);
      std::vector<char*> argv;
      for (std::string& a : command) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp("xdotool", argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // What the screen shows in a rectangle of the root window.
  QImage grab(int x, int y, int width, int height) const {
    if (!connection_) return {};
    XImage* shot = XGetImage(connection_, DefaultRootWindow(connection_), x, y, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!shot) return {};
    QImage image(width, height, QImage::Format_RGB32);
    for (int row = 0; row < height; ++row) {
      for (int col = 0; col < width; ++col) {
        const unsigned long pixel = XGetPixel(shot, col, row);
        image.setPixel(col, row, qRgb(static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                                      static_cast<int>(pixel & 0xFF)));
      }
    }
    XDestroyImage(shot);
    return image;
  }

 private:
  // Under a window manager a program's window lies inside the manager's
  // frame, so the search goes a few levels down.
  std::optional<Window> viewableWindowUnder(Window under, const std::string& title, Atom netName, Atom utf8,
                                           int depth) const {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    std::optional<Window> found;
    if (!XQueryTree(connection_, under, &root, &parent, &children, &count)) return std::nullopt;
    for (unsigned int i = 0; i < count && !found; ++i) {
      Atom type;
      int format;
      unsigned long items, after;
      unsigned char* name = nullptr;
      if (XGetWindowProperty(connection_, children[i], netName, 0, 256, False, utf8, &type, &format, &items,
                             &after, &name) == Success && name) {
        XWindowAttributes attributes;
        if (title == reinterpret_cast<char*>(name) && XGetWindowAttributes(connection_, children[i], &attributes) &&
            attributes.map_state == IsViewable) {
          found = children[i];
        }
        XFree(name);
      }
    }
    for (unsigned int i = 0; i < count && !found && depth > 1; ++i) {
      found = viewableWindowUnder(children[i], title, netName, utf8, depth - 1);
    }
    if (children) XFree(children);
    return found;
  }

  pid_t pid_ = -1;
  pid_t manager_ = -1;
  std::string display_;
  Display* connection_ = nullptr;
};

}  // namespace testing_support
