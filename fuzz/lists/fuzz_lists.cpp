// Feeds arbitrary bytes to the reader of label lists (CSV, either encoding,
// every separator) and holds what it answers to its promises: a refused
// list gives no label, and every label it gives is one the window's boxes
// and the Code 39 encoder take.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/label_list.h"
#include "platform/text/cp1252.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const app::LabelList list = app::readLabelList(bytes);
  if (!list.problems.empty() && !list.labels.empty()) std::abort();
  if (list.labels.size() > static_cast<std::size_t>(app::kMostLabels)) std::abort();
  for (const app::ListLabel& label : list.labels) {
    if (label.description.size() > static_cast<std::size_t>(app::kDescriptionLength)) std::abort();
    if (label.code.empty() || label.code.size() > static_cast<std::size_t>(app::kCodeLength)) std::abort();
    if (platform::text::toUpper(label.code) != label.code) std::abort();
    if (platform::text::trim(label.description) != label.description) std::abort();
  }
  const bool refused = !app::listProblemsText(list, "list.csv").empty();
  if (refused != (list.labels.empty())) std::abort();
  return 0;
}
