#pragma once
// A private X server (Xvfb) on a display of its own, 1920 x 1080 x 24, for
// running the real program in real windows: a connection to it, the
// top-level windows by title, and what the screen shows.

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
#include <optional>
#include <string>
#include <thread>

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
    if (connection_) XCloseDisplay(connection_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  const std::string& display() const { return display_; }
  Display* connection() const { return connection_; }

  // A viewable top-level window whose title (UTF-8) is exactly title.
  std::optional<Window> viewableWindow(const std::string& title) const {
    if (!connection_) return std::nullopt;
    Atom netName = XInternAtom(connection_, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(connection_, "UTF8_STRING", False);
    Window root = DefaultRootWindow(connection_), parent, *children = nullptr;
    unsigned int count = 0;
    std::optional<Window> found;
    if (!XQueryTree(connection_, root, &root, &parent, &children, &count)) return std::nullopt;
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
    if (children) XFree(children);
    return found;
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
  pid_t pid_ = -1;
  std::string display_;
  Display* connection_ = nullptr;
};

}  // namespace testing_support
