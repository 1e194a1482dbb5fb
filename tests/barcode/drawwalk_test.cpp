// The drawing walk: runs of dark modules reported as bars, row by row for
// matrix symbols.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "argument_error.h"
#include "barcode/encoders.h"
#include "barcode/symbol.h"

using namespace barcode;

namespace {

struct Bar {
  double x, y, width, height;
  bool operator==(const Bar&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Bar& b) {
  return out << "{" << b.x << ", " << b.y << ", " << b.width << ", " << b.height << "}";
}

void record(void* cargo, double x, double y, double width, double height) {
  static_cast<std::vector<Bar>*>(cargo)->push_back({x, y, width, height});
}

// A symbol holding the given modules ("1" dark) in rows of `columns`.
Value symbolOf(const std::string& modules, int columns) {
  BarcodeSymbol* sym = bk_symbol_create();
  sym->type = BK_TYPE_DATAMATRIX;
  sym->columns = columns;
  bk_symbol_accept(sym, "", 0);
  for (char m : modules) bk_bitbuffer_cat_int(sym->bits, m == '1' ? 1 : 0, 1);
  return bk_symbol_ret(sym);
}

std::vector<Bar> walk(const Value& handle, double x, double y, double moduleWidth,
                      double rowHeight, int* result = nullptr) {
  std::vector<Bar> bars;
  int r = bk_symbol_draw(bk_symbol_param(handle, "TEST"), &record, &bars, x, y, moduleWidth,
                         rowHeight, 0);
  if (result) *result = r;
  return bars;
}

}  // namespace

TEST(DrawingWalk, TableOfModuleRows) {
  struct Case {
    const char* name;
    std::string modules;
    int columns;
    double x, y, m, h;
    std::vector<Bar> bars;
  };
  const std::vector<Case> cases = {
      {"one row, runs merge, spaces unreported", "1101110", 0, 0, 0, 1, 80,
       {{0, 0, 2, 80}, {3, 0, 3, 80}}},
      {"origin and fractional module width", "1011", 0, 5, 7, 1.5, 10,
       {{5, 7, 1.5, 10}, {8, 7, 3, 10}}},
      {"light only", "000", 0, 0, 0, 1, 1, {}},
      {"matrix rows restart at the origin", "110011111", 3, 2, 1, 2, 3,
       {{2, 1, 4, 3}, {4, 4, 4, 3}, {2, 7, 6, 3}}},
      {"a dark run does not cross the row end", "1111", 2, 0, 0, 1, 1,
       {{0, 0, 2, 1}, {0, 1, 2, 1}}},
      {"row ending light, next starting dark", "1001", 2, 0, 0, 1, 1,
       {{0, 0, 1, 1}, {1, 1, 1, 1}}},
      {"last row short", "01110", 3, 0, 0, 1, 2, {{1, 0, 2, 2}, {0, 2, 1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int result = -1;
    EXPECT_EQ(walk(symbolOf(c.modules, c.columns), c.x, c.y, c.m, c.h, &result), c.bars);
    EXPECT_EQ(result, 0);
  }
}

TEST(DrawingWalk, NoModulesNoBars) {
  int result = -1;
  EXPECT_TRUE(walk(symbolOf("", 0), 0, 0, 1, 1, &result).empty());
  EXPECT_EQ(result, 0);
}

TEST(DrawingWalk, Code39BarsAreItsDarkRuns) {
  // "*" is n-bar w-space n-bar n-space w-bar n-space w-bar n-space n-bar.
  Value handle = BK_SYMBOL_CREATE_CODE39(Value(""));
  const std::vector<Bar> star = {{0, 0, 1, 80}, {3, 0, 1, 80}, {5, 0, 2, 80},
                                 {8, 0, 2, 80}, {11, 0, 1, 80}};
  std::vector<Bar> both = star;
  for (Bar b : star) both.push_back({b.x + 13, b.y, b.width, b.height});
  EXPECT_EQ(walk(handle, 0, 0, 1, 80), both);
}

TEST(DrawingWalk, ASymbolInErrorGives101AndNoBars) {
  Value handle = BK_SYMBOL_CREATE_CODE39(Value("lower"));
  int result = -1;
  EXPECT_TRUE(walk(handle, 0, 0, 1, 1, &result).empty());
  EXPECT_EQ(result, BK_ERROR_NOT_STORED);

  int calls = 0;
  EXPECT_EQ(BK_SYMBOL_DRAW(handle, Value(Callback([&](double, double, double, double) { ++calls; })),
                           0, 0, 1, 1),
            BK_ERROR_NOT_STORED);
  EXPECT_EQ(calls, 0);
}

TEST(DrawingWalk, CallableFormCallsTheCallbackPerBar) {
  Value handle = BK_SYMBOL_CREATE_CODE39(Value("A"));
  std::vector<Bar> bars;
  const int result = BK_SYMBOL_DRAW(
      handle, Value(Callback([&](double x, double y, double w, double h) { bars.push_back({x, y, w, h}); })),
      Value(10), Value(20), Value(2), Value(30), Value(12345));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(bars, walk(handle, 10, 20, 2, 30));
  ASSERT_FALSE(bars.empty());
  EXPECT_EQ(bars.front().x, 10);
  EXPECT_EQ(bars.back().x + bars.back().width, 10 + 2 * 38.0);
}

TEST(DrawingWalkDeathTest, CallableFormWithoutACallback) {
  EXPECT_ARGUMENT_ERROR(
      BK_SYMBOL_DRAW(BK_SYMBOL_CREATE_CODE39(Value("A")), Value(1), 0, 0, 1, 1),
      "BK_SYMBOL_DRAW");
}

TEST(DrawingWalkDeathTest, CallableFormOnADestroyedSymbol) {
  EXPECT_ARGUMENT_ERROR(
      {
        Value handle = BK_SYMBOL_CREATE_CODE39(Value("A"));
        BK_SYMBOL_DESTROY(handle);
        BK_SYMBOL_DRAW(handle, Value(Callback([](double, double, double, double) {})), 0, 0, 1,
                       1);
      },
      "BK_SYMBOL_DRAW");
}
