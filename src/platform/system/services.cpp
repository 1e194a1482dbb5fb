#include "platform/system/services.h"

namespace platform {
namespace {
Services* g_override = nullptr;
}

namespace {
class NoProgress final : public Progress {
 public:
  bool advance(int, const std::string&) override { return true; }
};
}  // namespace

std::unique_ptr<Progress> Services::progress(const ProgressRequest&) { return std::make_unique<NoProgress>(); }

Services& services() { return g_override ? *g_override : machineServices(); }

ScopedServices::ScopedServices(Services& replacement) : previous_(g_override) {
  g_override = &replacement;
}

ScopedServices::~ScopedServices() { g_override = previous_; }

BoxAnswer messageBox(const std::string& text, const std::string& title, BoxIcon icon,
                     BoxButtons buttons) {
  return services().messageBox(MessageBoxRequest{text, title, icon, buttons, true});
}

void beep() { services().beep(); }

}  // namespace platform
