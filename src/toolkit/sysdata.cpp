#include "toolkit/sysdata.h"

#include <QCoreApplication>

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
  static bool registered = false;
  if (!registered && QCoreApplication::instance()) {
    qAddPostRoutine(releaseBeforeQtEnds);
    platform::registerFonts();
    registered = true;
  }
}

}  // namespace toolkit
