#pragma once
// The dynamic values that the kit's callable forms take and give, as the
// toolkit passes them: nil, text, number, logical, a pointer to a kit object
// (a symbol handle) and a callback.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>

namespace barcode {

// The pair of functions that a kind of holder is known by: release frees the
// object still held when the last reference goes; mark is there for the
// collector's walk and does nothing for objects that refer to no values.
struct HolderFuncs {
  void (*release)(void* item);
  void (*mark)(void* item);
};

// Owns at most one kit object of the kind that funcs names.
class Holder {
 public:
  Holder(const HolderFuncs* funcs, void* item) : funcs_(funcs), item_(item) {}
  ~Holder() {
    if (item_ && funcs_ && funcs_->release) funcs_->release(item_);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  const HolderFuncs* funcs() const { return funcs_; }
  void* item() const { return item_; }
  // Empties the holder; the caller now owns the object.
  void* take() { return std::exchange(item_, nullptr); }

 private:
  const HolderFuncs* funcs_;
  void* item_;
};

// A reference to a holder: the handle goes with every copy of the value and
// the holder is released with the last one.
using Pointer = std::shared_ptr<Holder>;

// What BK_SYMBOL_DRAW calls for each bar: x, y, width, height.
using Callback = std::function<void(double, double, double, double)>;

class Value {
 public:
  Value() = default;
  Value(std::string text) : v_(std::move(text)) {}
  Value(const char* text) : v_(std::string(text)) {}
  Value(double number) : v_(number) {}
  Value(int number) : v_(static_cast<double>(number)) {}
  Value(bool logical) : v_(logical) {}
  Value(Pointer pointer) : v_(std::move(pointer)) {}
  Value(Callback callback) : v_(std::move(callback)) {}

  bool isNil() const { return std::holds_alternative<std::monostate>(v_); }
  bool isText() const { return std::holds_alternative<std::string>(v_); }
  bool isNumber() const { return std::holds_alternative<double>(v_); }
  bool isLogical() const { return std::holds_alternative<bool>(v_); }
  bool isPointer() const { return std::holds_alternative<Pointer>(v_); }
  bool isCallback() const {
    const auto* c = std::get_if<Callback>(&v_);
    return c && *c;
  }

  // Each gives its kind's value, or the neutral one (empty text, 0, false,
  // no pointer) for a value of another kind.
  const std::string& text() const;
  double number() const;
  bool logical() const;
  const Pointer& pointer() const;
  const Callback& callback() const;

 private:
  std::variant<std::monostate, std::string, double, bool, Pointer, Callback> v_;
};

// A number as the run-time reads an integer argument: truncated toward zero,
// held to the range of int; 0 for anything that is not a number.
int toInt(const Value& value);

}  // namespace barcode
