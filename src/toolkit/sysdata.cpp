#include "toolkit/sysdata.h"

#include <QCoreApplication>

#include "platform/gdi/gdi.h"
#include "platform/system/fonts.h"
#include "toolkit/registry.h"

namespace toolkit {

ToolkitRecords::ToolkitRecords() = default;
ToolkitRecords::~ToolkitRecords() = default;
ToolkitRecords::ToolkitRecords(ToolkitRecords&&) noexcept = default;
ToolkitRecords& ToolkitRecords::operator=(ToolkitRecords&&) noexcept = default;

namespace internal {
SysData TK_SYSDATA;
}

namespace {
// Qt must still be there when the windows are deleted: the application's
// destructor runs this before Qt goes away.
void releaseBeforeQtEnds() { internal::releaseAll(); }
}  // namespace

void INIT() {
  internal::releaseAll();
  internal::TK_SYSDATA = SysData{};
  // Drawing contexts on windows reach the toolkit's windows by handle (the
  // window's widget) or by name.
  platform::gdi::setWindowLookup(platform::gdi::WindowLookup{
      // A window is painted in its client area.
      [](platform::gdi::Handle handle) -> QWidget* {
        const Window* window = internal::windowOfHandle(handle);
        return window ? window->client() : nullptr;
      },
      [](const std::string& name) -> platform::gdi::Handle {
        const Window* window = internal::findWindow(name);
        return window ? reinterpret_cast<platform::gdi::Handle>(window->widget.get()) : 0;
      }});
  static bool registered = false;
  if (!registered && QCoreApplication::instance()) {
    qAddPostRoutine(releaseBeforeQtEnds);
    platform::registerFonts();
    registered = true;
  }
}

}  // namespace toolkit
