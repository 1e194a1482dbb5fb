#include "barcode/code128.h"

#include <array>
#include <limits>

#include "barcode/elements.h"

namespace barcode {
namespace {

// Bar and space widths of codewords 0 to 105, bar first; the stop pattern
// is separate because it has seven elements.
constexpr const char* kPatterns[106] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232",
};
constexpr const char* kStop = "2331112";

constexpr int kShift = 98;
constexpr int kStartA = 103;

enum CodeSet { A = 0, B = 1, C = 2 };
constexpr int kSets = 3;

// The codeword that changes from one code set to another.
int latchCodeword(int to) { return to == A ? 101 : to == B ? 100 : 99; }
int fnc4Codeword(int set) { return set == A ? 101 : 100; }

bool inA(unsigned low) { return low < 96; }
bool inB(unsigned low) { return low >= 32 && low < 128; }
bool inSet(int set, unsigned low) { return set == A ? inA(low) : inB(low); }
int valueIn(int set, unsigned low) {
  if (set == A) return low < 32 ? static_cast<int>(low) + 64 : static_cast<int>(low) - 32;
  return static_cast<int>(low) - 32;
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

enum class Step { None, Start, Latch, Char, Shift, Pair };

struct Node {
  int cost = std::numeric_limits<int>::max();
  Step step = Step::None;
  int fromSet = 0;  // the set before this step
};

void addPattern(BitBuffer* bits, const char* widths) {
  bool dark = true;
  for (const char* w = widths; *w; ++w, dark = !dark)
    appendRun(bits, dark, static_cast<std::uint32_t>(*w - '0'));
}

}  // namespace

std::vector<int> bk_code128_codewords(const char* text, std::uint32_t length) {
  if (length == 0) return {};
  // arrived[i][s]: fewest codewords that encode the first i bytes and end in
  // set s; ready[i][s] the same after an optional change of set at i.
  std::vector<std::array<Node, kSets>> arrived(length + 1), ready(length + 1);
  for (int s = 0; s < kSets; ++s) arrived[0][s] = {1, Step::Start, s};

  auto relax = [](Node& node, int cost, Step step, int fromSet) {
    if (cost < node.cost) node = {cost, step, fromSet};
  };

  for (std::uint32_t i = 0; i <= length; ++i) {
    for (int t = 0; t < kSets; ++t) {
      if (arrived[i][t].cost != std::numeric_limits<int>::max())
        relax(ready[i][t], arrived[i][t].cost, Step::None, t);
      for (int s = 0; s < kSets; ++s)
        if (s != t && arrived[i][s].cost != std::numeric_limits<int>::max() && i > 0)
          relax(ready[i][t], arrived[i][s].cost + 1, Step::Latch, s);
    }
    if (i == length) break;
    const auto byte = static_cast<unsigned char>(text[i]);
    const unsigned low = byte & 0x7Fu;
    const int extended = byte >= 128 ? 1 : 0;
    for (int s = 0; s < kSets; ++s) {
      const int cost = ready[i][s].cost;
      if (cost == std::numeric_limits<int>::max()) continue;
      if (s == C) {
        if (i + 1 < length && isDigit(text[i]) && isDigit(text[i + 1]))
          relax(arrived[i + 2][C], cost + 1, Step::Pair, C);
        continue;
      }
      if (inSet(s, low)) {
        relax(arrived[i + 1][s], cost + 1 + extended, Step::Char, s);
      } else if (!extended && inSet(1 - s, low)) {
        relax(arrived[i + 1][s], cost + 2, Step::Shift, s);
      }
    }
  }

  // Walk back from the cheapest end, collecting (position, set, step).
  struct Taken { std::uint32_t pos; int set; Step step; int fromSet; };
  std::vector<Taken> steps;
  int set = 0;
  for (int s = 1; s < kSets; ++s)
    if (ready[length][s].cost < ready[length][set].cost) set = s;
  std::uint32_t pos = length;
  bool atReady = true;
  for (;;) {
    const Node& node = atReady ? ready[pos][set] : arrived[pos][set];
    if (atReady) {
      if (node.step == Step::Latch) steps.push_back({pos, set, Step::Latch, node.fromSet});
      set = node.fromSet;
      atReady = false;
      continue;
    }
    if (node.step == Step::Start) {
      steps.push_back({0, set, Step::Start, set});
      break;
    }
    const std::uint32_t width = node.step == Step::Pair ? 2 : 1;
    steps.push_back({pos - width, set, node.step, node.fromSet});
    pos -= width;
    atReady = true;
  }

  std::vector<int> codewords;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    switch (it->step) {
      case Step::Start: codewords.push_back(kStartA + it->set); break;
      case Step::Latch: codewords.push_back(latchCodeword(it->set)); break;
      case Step::Pair: codewords.push_back((text[it->pos] - '0') * 10 + (text[it->pos + 1] - '0')); break;
      case Step::Char: {
        const auto byte = static_cast<unsigned char>(text[it->pos]);
        if (byte >= 128) codewords.push_back(fnc4Codeword(it->set));
        codewords.push_back(valueIn(it->set, byte & 0x7Fu));
        break;
      }
      case Step::Shift:
        codewords.push_back(kShift);
        codewords.push_back(valueIn(1 - it->set, static_cast<unsigned char>(text[it->pos]) & 0x7Fu));
        break;
      case Step::None: break;
    }
  }
  int sum = codewords[0];
  for (std::size_t k = 1; k < codewords.size(); ++k) sum = (sum + static_cast<int>(k) * codewords[k]) % 103;
  codewords.push_back(sum % 103);
  return codewords;
}

BarcodeSymbol* bk_symbol_create_code128(const char* text, std::uint32_t length, int /*flags*/) {
  BarcodeSymbol* sym = bk_symbol_create();
  sym->type = BK_TYPE_CODE128;
  if (length == 0) {
    sym->error = BK_ERROR_INVALID_CODE;
    return sym;
  }
  const std::vector<int> codewords = bk_code128_codewords(text, length);
  bk_symbol_accept(sym, text, length);
  for (int cw : codewords) addPattern(sym->bits, kPatterns[cw]);
  addPattern(sym->bits, kStop);
  return sym;
}

}  // namespace barcode
