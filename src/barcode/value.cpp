#include "barcode/value.h"

#include <cmath>
#include <limits>

namespace barcode {

const std::string& Value::text() const {
  static const std::string empty;
  const auto* t = std::get_if<std::string>(&v_);
  return t ? *t : empty;
}

double Value::number() const {
  const auto* n = std::get_if<double>(&v_);
  return n ? *n : 0.0;
}

bool Value::logical() const {
  const auto* b = std::get_if<bool>(&v_);
  return b && *b;
}

const Pointer& Value::pointer() const {
  static const Pointer none;
  const auto* p = std::get_if<Pointer>(&v_);
  return p ? *p : none;
}

const Callback& Value::callback() const {
  static const Callback none;
  const auto* c = std::get_if<Callback>(&v_);
  return c ? *c : none;
}

int toInt(const Value& value) {
  if (!value.isNumber()) return 0;
  const double n = std::trunc(value.number());
  if (std::isnan(n)) return 0;
  // Converting a double outside int's range is undefined: hold it to the range.
  if (n <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (n >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(n);
}

}  // namespace barcode
