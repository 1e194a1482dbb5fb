// PDF417 (ISO/IEC 15438): text, byte and numeric compaction, Reed-Solomon
// error correction over GF(929), the codeword matrix with its row
// indicators, and the rows of modules between start and stop patterns.

#include "barcode/pdf417.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string>

#include "barcode/encoders.h"

namespace barcode {
namespace pdf417 {
namespace {

constexpr int kPrime = 929;
constexpr int kLatchText = 900;
constexpr int kLatchByte = 901;
constexpr int kLatchNumeric = 902;
constexpr int kShiftByte = 913;
constexpr int kLatchByteSix = 924;  // byte compaction of a multiple of 6 bytes
constexpr int kPad = 900;

// Runs shorter than these stay in the mode around them: a switch costs a
// codeword or more, so short runs do not pay for it.
constexpr std::size_t kMinNumericRun = 13;
constexpr std::size_t kMinTextRun = 5;

// --- Text compaction ---------------------------------------------------------

enum SubMode { kAlpha, kLower, kMixed, kPunct };

// Sub-mode control values.
constexpr int kToLower = 27;        // from alpha or mixed
constexpr int kToMixed = 28;        // from alpha or lower
constexpr int kToAlphaMixed = 28;   // from mixed
constexpr int kShiftAlpha = 27;     // from lower, one character
constexpr int kToPunct = 25;        // from mixed
constexpr int kShiftPunct = 29;     // from alpha, lower or mixed, one character
constexpr int kToAlphaPunct = 29;   // from punctuation
constexpr int kSpace = 26;

// Mixed and punctuation characters, in value order ('\0' marks a control).
constexpr std::array<char, 25> kMixedChars{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '&', '\r', '\t',
                                           ',', ':', '#', '-', '.', '$', '/', '+', '%', '*', '=', '^'};
constexpr std::array<char, 29> kPunctChars{';', '<', '>', '@', '[', '\\', ']', '_', '`', '~',
                                           '!', '\r', '\t', ',', ':', '\n', '-', '.', '$', '/',
                                           '"', '|', '*', '(', ')', '?', '{', '}', '\''};

int indexIn(const char* begin, const char* end, unsigned char c) {
  for (const char* p = begin; p != end; ++p) {
    if (static_cast<unsigned char>(*p) == c) return static_cast<int>(p - begin);
  }
  return -1;
}
int mixedValue(unsigned char c) { return indexIn(kMixedChars.data(), kMixedChars.data() + kMixedChars.size(), c); }
int punctValue(unsigned char c) { return indexIn(kPunctChars.data(), kPunctChars.data() + kPunctChars.size(), c); }
bool isUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isText(unsigned char c) {
  return c == ' ' || isUpper(c) || isLower(c) || mixedValue(c) >= 0 || punctValue(c) >= 0;
}
bool isPunctOnly(unsigned char c) { return c != ' ' && punctValue(c) >= 0 && mixedValue(c) < 0; }

// Text compaction as a stream of sub-mode values (two to a codeword), kept
// across the runs of one text segment: a byte shift inside it leaves the
// sub-mode as it was.
class TextEncoder {
 public:
  void reset() { mode_ = kAlpha; }

  void add(const unsigned char* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) addChar(s, n, i);
  }

  // A byte shift must fall between codewords. An odd value out becomes a
  // latch, which leaves the text decodable and is tracked like any other.
  void evenUp() {
    if (values_.size() % 2 == 0) return;
    switch (mode_) {
      case kAlpha:
      case kLower: latch(kMixed, {kToMixed}); break;
      case kMixed: latch(kAlpha, {kToAlphaMixed}); break;
      case kPunct: latch(kAlpha, {kToAlphaPunct}); break;
    }
  }

  // Pairs the values into codewords; an odd value out is completed with a
  // punctuation shift, which a reader ignores at the end of a segment.
  void flushTo(std::vector<int>& out) {
    if (values_.size() % 2 != 0) values_.push_back(kShiftPunct);
    for (std::size_t i = 0; i < values_.size(); i += 2) out.push_back(30 * values_[i] + values_[i + 1]);
    values_.clear();
  }

 private:
  std::size_t runOf(const unsigned char* s, std::size_t n, std::size_t i, bool (*pred)(unsigned char)) const {
    std::size_t j = i;
    while (j < n && pred(s[j])) ++j;
    return j - i;
  }

  void addChar(const unsigned char* s, std::size_t n, std::size_t i) {
    const unsigned char c = s[i];
    switch (mode_) {
      case kAlpha:
        if (isUpper(c)) {
          put(c - 'A');
        } else if (c == ' ') {
          put(kSpace);
        } else if (isLower(c)) {
          latch(kLower, {kToLower});
          put(c - 'a');
        } else if (mixedValue(c) >= 0) {
          latch(kMixed, {kToMixed});
          put(mixedValue(c));
        } else {
          punctuation(s, n, i, {kToMixed, kToPunct});
        }
        return;
      case kLower:
        if (isLower(c)) {
          put(c - 'a');
        } else if (c == ' ') {
          put(kSpace);
        } else if (isUpper(c) && runOf(s, n, i, isUpper) >= 2) {
          latch(kAlpha, {kToMixed, kToAlphaMixed});
          put(c - 'A');
        } else if (isUpper(c)) {
          put(kShiftAlpha);
          put(c - 'A');
        } else if (mixedValue(c) >= 0) {
          latch(kMixed, {kToMixed});
          put(mixedValue(c));
        } else {
          punctuation(s, n, i, {kToMixed, kToPunct});
        }
        return;
      case kMixed:
        if (mixedValue(c) >= 0) {
          put(mixedValue(c));
        } else if (c == ' ') {
          put(kSpace);
        } else if (isUpper(c)) {
          latch(kAlpha, {kToAlphaMixed});
          put(c - 'A');
        } else if (isLower(c)) {
          latch(kLower, {kToLower});
          put(c - 'a');
        } else {
          punctuation(s, n, i, {kToPunct});
        }
        return;
      case kPunct:
        if (punctValue(c) >= 0) {
          put(punctValue(c));
        } else {
          latch(kAlpha, {kToAlphaPunct});
          addChar(s, n, i);
        }
        return;
    }
  }

  // A character found only among the punctuation: a run of three or more
  // latches (and pays one value to come back), a shorter one shifts.
  void punctuation(const unsigned char* s, std::size_t n, std::size_t i, std::initializer_list<int> toPunct) {
    if (runOf(s, n, i, isPunctOnly) >= 3) {
      latch(kPunct, toPunct);
    } else {
      put(kShiftPunct);
    }
    put(punctValue(s[i]));
  }

  void latch(SubMode to, std::initializer_list<int> controls) {
    for (int v : controls) put(v);
    mode_ = to;
  }
  void put(int v) { values_.push_back(v); }

  SubMode mode_ = kAlpha;
  std::vector<int> values_;
};

// --- Byte and numeric compaction -------------------------------------------------

// Six bytes make five base-900 codewords; bytes left over go one to a codeword.
void byteCompaction(const unsigned char* s, std::size_t n, std::vector<int>& out) {
  std::size_t i = 0;
  for (; i + 6 <= n; i += 6) {
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < 6; ++k) v = (v << 8) | s[i + k];
    std::array<int, 5> digits{};
    for (int k = 4; k >= 0; --k) {
      digits[static_cast<std::size_t>(k)] = static_cast<int>(v % 900);
      v /= 900;
    }
    out.insert(out.end(), digits.begin(), digits.end());
  }
  for (; i < n; ++i) out.push_back(s[i]);
}

// Up to 44 digits at a time: "1" and the digits, read as one decimal number,
// written in base 900.
void numericCompaction(const unsigned char* s, std::size_t n, std::vector<int>& out) {
  for (std::size_t i = 0; i < n; i += 44) {
    const std::size_t len = std::min<std::size_t>(44, n - i);
    std::vector<int> decimal{1};
    for (std::size_t k = 0; k < len; ++k) decimal.push_back(s[i + k] - '0');
    std::vector<int> base900;
    while (!(decimal.size() == 1 && decimal[0] == 0)) {
      std::vector<int> quotient;
      int rem = 0;
      for (int d : decimal) {
        const int cur = rem * 10 + d;
        const int q = cur / 900;
        rem = cur % 900;
        if (!quotient.empty() || q != 0) quotient.push_back(q);
      }
      base900.push_back(rem);
      decimal = quotient.empty() ? std::vector<int>{0} : quotient;
    }
    out.insert(out.end(), base900.rbegin(), base900.rend());
  }
}

// --- Reed-Solomon over GF(929) ----------------------------------------------------

int mulMod(int a, int b) { return static_cast<int>((static_cast<long long>(a) * b) % kPrime); }

// Coefficients of (x - 3)(x - 3^2)...(x - 3^k), constant term first.
std::vector<int> generator(int k) {
  std::vector<int> g{1};
  int root = 1;
  for (int j = 1; j <= k; ++j) {
    root = mulMod(root, 3);
    std::vector<int> next(g.size() + 1, 0);
    for (std::size_t i = 0; i < g.size(); ++i) {
      next[i + 1] = (next[i + 1] + g[i]) % kPrime;
      next[i] = (next[i] + kPrime - mulMod(g[i], root)) % kPrime;
    }
    g = std::move(next);
  }
  return g;
}

// --- Shape -----------------------------------------------------------------------

int eccCount(int level) { return 1 << (level + 1); }

// The symbol drawn with rows three modules high: data columns that bring
// its width near twice its height, a comfortable shape for a label.
std::optional<std::pair<int, int>> chooseShape(int total, int fixedColumns) {
  constexpr double kTargetAspect = 2.0;
  std::optional<std::pair<int, int>> best;
  double bestScore = 0;
  const int first = fixedColumns ? fixedColumns : 1;
  const int last = fixedColumns ? fixedColumns : kMaxColumns;
  for (int c = first; c <= last; ++c) {
    const int rows = std::max(kMinRows, (total + c - 1) / c);
    if (rows > kMaxRows || rows * c > kMaxCodewords) continue;
    const double width = 17.0 * c + 69.0;
    const double height = 3.0 * rows;
    // shape first; among equal shapes, less padding
    const double score = std::fabs(std::log(width / height / kTargetAspect)) + 1e-6 * (rows * c - total);
    if (!best || score < bestScore) {
      best = std::make_pair(rows, c);
      bestScore = score;
    }
  }
  return best;
}

// --- Symbol characters -----------------------------------------------------------

constexpr std::uint32_t kStart = 0x1FEA8;   // 11111111010101000, 17 modules
constexpr std::uint32_t kStop = 0x3FA29;    // 111111101000101001, 18 modules

}  // namespace

std::optional<std::uint32_t> symbolCharacter(int cluster, int value) {
  if (cluster < 0 || cluster >= 3 || value < 0 || value >= kPrime) return std::nullopt;
  const std::uint32_t pattern =
      internal::kSymbolCharacters[static_cast<std::size_t>(cluster)][static_cast<std::size_t>(value)];
  // an empty table (before the first derivation) has no patterns
  if (pattern == 0) return std::nullopt;
  return pattern;
}

bool symbolCharactersAvailable() { return symbolCharacter(0, 0).has_value(); }

std::vector<int> encodeData(const char* text, std::uint32_t length) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  const std::size_t n = length;
  std::vector<int> out;
  enum { kText, kByte, kNumeric } mode = kText;  // a symbol starts in text compaction
  TextEncoder textEncoder;

  auto digitRun = [&](std::size_t i) {
    std::size_t j = i;
    while (j < n && isDigit(s[j])) ++j;
    return j - i;
  };
  // Text characters from i, stopping where a digit run worth numeric
  // compaction begins.
  auto textRun = [&](std::size_t i, std::size_t limit) {
    std::size_t j = i;
    while (j < n && j - i < limit && isText(s[j])) {
      if (isDigit(s[j]) && digitRun(j) >= kMinNumericRun) break;
      ++j;
    }
    return j - i;
  };
  // Bytes from i up to the next run worth text or numeric compaction.
  auto byteRun = [&](std::size_t i) {
    std::size_t j = i;
    while (j < n) {
      if (j > i && (digitRun(j) >= kMinNumericRun || textRun(j, kMinTextRun) >= kMinTextRun)) break;
      ++j;
    }
    return j - i;
  };
  auto leaveText = [&]() {
    if (mode == kText) textEncoder.flushTo(out);
  };

  std::size_t i = 0;
  while (i < n) {
    const std::size_t digits = digitRun(i);
    if (digits >= kMinNumericRun) {
      leaveText();
      out.push_back(kLatchNumeric);
      numericCompaction(s + i, digits, out);
      mode = kNumeric;
      i += digits;
      continue;
    }
    const std::size_t texts = textRun(i, n);
    if (texts >= kMinTextRun || (texts > 0 && mode == kText)) {
      if (mode != kText) {
        out.push_back(kLatchText);
        textEncoder.reset();
        mode = kText;
      }
      textEncoder.add(s + i, texts);
      i += texts;
      continue;
    }
    const std::size_t bytes = std::max<std::size_t>(1, byteRun(i));
    if (bytes == 1 && mode == kText) {
      // one byte amid text: shift for it and carry on in text
      textEncoder.evenUp();
      textEncoder.flushTo(out);
      out.push_back(kShiftByte);
      out.push_back(s[i]);
      i += 1;
      continue;
    }
    leaveText();
    out.push_back(bytes % 6 == 0 ? kLatchByteSix : kLatchByte);
    byteCompaction(s + i, bytes, out);
    mode = kByte;
    i += bytes;
  }
  leaveText();
  return out;
}

int recommendedLevel(int dataCodewords) {
  if (dataCodewords <= 40) return 2;
  if (dataCodewords <= 160) return 3;
  if (dataCodewords <= 320) return 4;
  return 5;
}

std::vector<int> errorCorrection(const std::vector<int>& codewords, int level) {
  const int k = eccCount(level);
  const std::vector<int> g = generator(k);
  // Remainder of codewords(x) * x^k divided by g(x); rem[k - 1] is the
  // highest power.
  std::vector<int> rem(static_cast<std::size_t>(k), 0);
  for (int d : codewords) {
    const int t = (d + rem[static_cast<std::size_t>(k - 1)]) % kPrime;
    for (int j = k - 1; j >= 1; --j) {
      rem[static_cast<std::size_t>(j)] =
          (rem[static_cast<std::size_t>(j - 1)] + kPrime - mulMod(t, g[static_cast<std::size_t>(j)])) % kPrime;
    }
    rem[0] = (kPrime - mulMod(t, g[0])) % kPrime;
  }
  // The symbol carries the negated remainder, highest power first, so that
  // the whole codeword polynomial is a multiple of g(x).
  std::vector<int> out;
  out.reserve(rem.size());
  for (int j = k - 1; j >= 0; --j) out.push_back((kPrime - rem[static_cast<std::size_t>(j)]) % kPrime);
  return out;
}

std::optional<Layout> layout(const char* text, std::uint32_t length, int flags) {
  const std::vector<int> data = encodeData(text, length);
  const int dataCount = static_cast<int>(data.size()) + 1;  // with the length descriptor

  const int levelFlag = ((flags & kFlagLevelMask) >> kFlagLevelShift) - 1;
  const bool fixedLevel = levelFlag >= 0 && levelFlag <= 8;
  const int columnsFlag = (flags & kFlagColumnsMask) >> kFlagColumnsShift;
  const int fixedColumns = columnsFlag >= 1 && columnsFlag <= kMaxColumns ? columnsFlag : 0;

  int level = fixedLevel ? levelFlag : recommendedLevel(dataCount);
  // Very long data: give up error correction rather than refuse the data.
  while (!fixedLevel && level > 0 && dataCount + eccCount(level) > kMaxCodewords) --level;
  const int ecc = eccCount(level);
  if (dataCount + ecc > kMaxCodewords) return std::nullopt;

  const auto shape = chooseShape(dataCount + ecc, fixedColumns);
  if (!shape) return std::nullopt;

  Layout l;
  l.rows = shape->first;
  l.columns = shape->second;
  l.level = level;
  const int padded = l.rows * l.columns - ecc;  // data codewords after padding
  l.codewords.reserve(static_cast<std::size_t>(l.rows * l.columns));
  l.codewords.push_back(padded);
  l.codewords.insert(l.codewords.end(), data.begin(), data.end());
  l.codewords.resize(static_cast<std::size_t>(padded), kPad);
  const std::vector<int> eccWords = errorCorrection(l.codewords, level);
  l.codewords.insert(l.codewords.end(), eccWords.begin(), eccWords.end());
  return l;
}

// The indicators carry the row count, the column count and the level, a
// third each, spread over the clusters so that every three rows hold all.
int leftIndicator(const Layout& l, int row) {
  const int base = 30 * (row / 3);
  switch (row % 3) {
    case 0: return base + (l.rows - 1) / 3;
    case 1: return base + 3 * l.level + (l.rows - 1) % 3;
    default: return base + (l.columns - 1);
  }
}

int rightIndicator(const Layout& l, int row) {
  const int base = 30 * (row / 3);
  switch (row % 3) {
    case 0: return base + (l.columns - 1);
    case 1: return base + (l.rows - 1) / 3;
    default: return base + 3 * l.level + (l.rows - 1) % 3;
  }
}

}  // namespace pdf417

BarcodeSymbol* bk_symbol_create_pdf417(const char* text, std::uint32_t length, int flags) {
  using namespace pdf417;
  BarcodeSymbol* sym = bk_symbol_create();
  sym->type = BK_TYPE_PDF417;
  if (!text && length > 0) {
    sym->error = BK_ERROR_INVALID_CODE;
    return sym;
  }
  const std::optional<Layout> l = layout(text, length, flags);
  if (!l) {
    sym->error = BK_ERROR_TOO_LARGE;
    return sym;
  }
  if (!symbolCharactersAvailable()) {
    // Without the symbol characters nothing sound can be drawn: refuse
    // rather than draw a symbol no reader could decode.
    sym->error = BK_ERROR_INVALID_CODE;
    return sym;
  }

  bk_symbol_accept(sym, text, length);
  sym->columns = 17 * (l->columns + 4) + 1;
  BitBuffer* bits = sym->bits;
  for (int row = 0; row < l->rows; ++row) {
    const int cluster = row % 3;
    bk_bitbuffer_cat_int_rev(bits, kStart, 17);
    bk_bitbuffer_cat_int_rev(bits, *symbolCharacter(cluster, leftIndicator(*l, row)), 17);
    for (int c = 0; c < l->columns; ++c) {
      const int value = l->codewords[static_cast<std::size_t>(row * l->columns + c)];
      bk_bitbuffer_cat_int_rev(bits, *symbolCharacter(cluster, value), 17);
    }
    bk_bitbuffer_cat_int_rev(bits, *symbolCharacter(cluster, rightIndicator(*l, row)), 17);
    bk_bitbuffer_cat_int_rev(bits, kStop, 18);
  }
  return sym;
}

}  // namespace barcode
