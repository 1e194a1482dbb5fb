// Symbol handles and the callable forms over them.

#include <gtest/gtest.h>

#include <cstdlib>

#include "argument_error.h"
#include "barcode/symbol.h"

using namespace barcode;

namespace {

void releaseNothing(void*) {}
const HolderFuncs kOtherKind = {&releaseNothing, &releaseNothing};

int g_otherItem = 0;
Value otherKindOfPointer() { return Value(std::make_shared<Holder>(&kOtherKind, &g_otherItem)); }

}  // namespace

TEST(SymbolHandle, CreateGivesAHandleToTheEncodedSymbol) {
  Value handle = BK_SYMBOL_CREATE_CODE39(Value("AB 12"));
  ASSERT_TRUE(handle.isPointer());
  EXPECT_EQ(handle.pointer()->funcs(), &s_symbolHolderFuncs);
  EXPECT_EQ(BK_SYMBOL_GETERROR(handle), 0);
  EXPECT_EQ(BK_SYMBOL_GETCODE(handle), "AB 12");
  const BarcodeSymbol* sym = bk_symbol_param(handle, "TEST");
  EXPECT_EQ(sym->type, BK_TYPE_CODE39);
  EXPECT_EQ(bk_bitbuffer_len(sym->bits), 13u * 5 + 25);
}

TEST(SymbolHandle, FlagsCountOnlyWhenTheyAreANumber) {
  struct Case {
    const char* name;
    Value flags;
    std::uint32_t modules;
  };
  const Case cases[] = {
      {"absent", Value(), 38},
      {"number 1", Value(1), 51},
      {"fractional number", Value(1.9), 51},
      {"number 129", Value(129), 16 + 31 + 16},
      {"text", Value("1"), 38},
      {"logical", Value(true), 38},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value handle = BK_SYMBOL_CREATE_CODE39(Value("A"), c.flags);
    EXPECT_EQ(bk_bitbuffer_len(bk_symbol_param(handle, "TEST")->bits), c.modules);
  }
}

TEST(SymbolHandle, ASymbolInErrorIsStillAHandle) {
  for (const char* text : {"abc", "A*B", "\xC9"}) {
    SCOPED_TRACE(text);
    Value handle = BK_SYMBOL_CREATE_CODE39(Value(text), Value(0));
    EXPECT_EQ(BK_SYMBOL_GETERROR(handle), BK_ERROR_INVALID_CODE);
    EXPECT_EQ(BK_SYMBOL_GETCODE(handle), "");
    BK_SYMBOL_DESTROY(handle);
  }
}

TEST(SymbolHandle, DestroyEmptiesTheHolderEveryCopyShares) {
  Value handle = BK_SYMBOL_CREATE_CODE39(Value("X"));
  Value copy = handle;
  BK_SYMBOL_DESTROY(handle);
  EXPECT_TRUE(copy.isPointer());
  EXPECT_EQ(copy.pointer()->item(), nullptr);
}

TEST(SymbolHandle, ReleaseFunctionFreesASymbolStillHeld) {
  // Under the sanitizers a leak here fails the run; without them the count
  // of live holders shows the handle went away with its last copy.
  std::weak_ptr<Holder> watch;
  {
    Value handle = BK_SYMBOL_CREATE_CODE39(Value("NOT DESTROYED"));
    watch = handle.pointer();
    Value copy = handle;
  }
  EXPECT_TRUE(watch.expired());
}

TEST(SymbolHandleDeathTest, DestroyTwiceRaisesTheArgumentError) {
  EXPECT_ARGUMENT_ERROR(
      {
        Value handle = BK_SYMBOL_CREATE_CODE39(Value("A"));
        BK_SYMBOL_DESTROY(handle);
        BK_SYMBOL_DESTROY(handle);
      },
      "BK_SYMBOL_DESTROY");
}

TEST(SymbolHandleDeathTest, GetErrorOfADestroyedSymbol) {
  EXPECT_ARGUMENT_ERROR(
      {
        Value handle = BK_SYMBOL_CREATE_CODE39(Value("A"));
        BK_SYMBOL_DESTROY(handle);
        BK_SYMBOL_GETERROR(handle);
      },
      "BK_SYMBOL_GETERROR");
}

TEST(SymbolHandleDeathTest, GetCodeOfAPointerOfAnotherKind) {
  EXPECT_ARGUMENT_ERROR(BK_SYMBOL_GETCODE(otherKindOfPointer()), "BK_SYMBOL_GETCODE");
}

TEST(SymbolHandleDeathTest, GetErrorOfAText) {
  EXPECT_ARGUMENT_ERROR(BK_SYMBOL_GETERROR(Value("A")), "BK_SYMBOL_GETERROR");
}

TEST(SymbolHandleDeathTest, DestroyOfNil) {
  EXPECT_ARGUMENT_ERROR(BK_SYMBOL_DESTROY(Value()), "BK_SYMBOL_DESTROY");
}

TEST(SymbolHandleDeathTest, CreateWithANumberInsteadOfAText) {
  EXPECT_ARGUMENT_ERROR(BK_SYMBOL_CREATE_CODE39(Value(39)), "BK_SYMBOL_CREATE_CODE39");
}

TEST(SymbolHandleDeathTest, CreateWithNil) {
  EXPECT_ARGUMENT_ERROR(BK_SYMBOL_CREATE_CODE39(Value()), "BK_SYMBOL_CREATE_CODE39");
}
