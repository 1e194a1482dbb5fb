// Feeds arbitrary bytes to the reader of label lists (CSV, every encoding,
// every separator) and holds what it answers to its promises: a refused
// list gives no label, every label it gives is one the window's boxes and
// the Code 39 encoder take, and no message holds a control character.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "labels/code39_characters.h"
#include "labels/label_list.h"
#include "platform/text/cp1252.h"

namespace {

bool holdsControl(std::string_view cp1252) {
  for (const char c : cp1252) {
    if (labels::isControlCharacter(platform::text::toUnicode(static_cast<unsigned char>(c)))) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const labels::LabelList list = labels::readLabelList(bytes);
  if (!list.problems.empty() && !list.labels.empty()) std::abort();
  if (list.labels.size() > static_cast<std::size_t>(labels::kMostLabels)) std::abort();
  for (const labels::ListLabel& label : list.labels) {
    if (label.description.size() > static_cast<std::size_t>(labels::kDescriptionLength)) std::abort();
    if (label.code.empty() || label.code.size() > static_cast<std::size_t>(labels::kCodeLength)) std::abort();
    if (platform::text::toUpper(label.code) != label.code) std::abort();
    if (platform::text::trim(label.description) != label.description) std::abort();
    if (holdsControl(label.description)) std::abort();
    for (const char c : label.code) {
      if (labels::code39Value(static_cast<unsigned char>(c)) < 0) std::abort();
    }
  }
  const std::string message = labels::listProblemsText(list, "list.csv", labels::Language::English);
  if (message.empty() != !list.labels.empty()) std::abort();
  for (const char c : message) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n') std::abort();
  }
  return 0;
}
