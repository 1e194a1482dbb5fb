// Data Matrix ECC 200 (ISO/IEC 16022): square symbols, ASCII encodation,
// Reed-Solomon over GF(256) and the diagonal module placement.

#include "barcode/datamatrix.h"

#include <array>
#include <cstddef>

#include "barcode/encoders.h"

namespace barcode {
namespace datamatrix {
namespace {

struct SymbolSize {
  int side;            // modules per side, finder and timing included
  int regionsPerSide;  // data regions along one side
  int dataCodewords;
  int eccCodewords;    // all blocks together
  int blocks;          // interleaved Reed-Solomon blocks
};

// The square sizes, smallest first.
constexpr std::array<SymbolSize, 24> kSizes{{
    {10, 1, 3, 5, 1},       {12, 1, 5, 7, 1},       {14, 1, 8, 10, 1},
    {16, 1, 12, 12, 1},     {18, 1, 18, 14, 1},     {20, 1, 22, 18, 1},
    {22, 1, 30, 20, 1},     {24, 1, 36, 24, 1},     {26, 1, 44, 28, 1},
    {32, 2, 62, 36, 1},     {36, 2, 86, 42, 1},     {40, 2, 114, 48, 1},
    {44, 2, 144, 56, 1},    {48, 2, 174, 68, 1},    {52, 2, 204, 84, 2},
    {64, 4, 280, 112, 2},   {72, 4, 368, 144, 4},   {80, 4, 456, 192, 4},
    {88, 4, 576, 224, 4},   {96, 4, 696, 272, 4},   {104, 4, 816, 336, 6},
    {120, 6, 1050, 408, 6}, {132, 6, 1304, 496, 8}, {144, 6, 1558, 620, 10},
}};

constexpr std::uint8_t kPad = 129;
constexpr std::uint8_t kUpperShift = 235;

// --- GF(256) over x^8 + x^5 + x^3 + x^2 + 1 (0x12D) -------------------------

struct Field {
  std::array<std::uint8_t, 255> exp{};
  std::array<int, 256> log{};
  constexpr Field() {
    int x = 1;
    for (int i = 0; i < 255; ++i) {
      exp[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(x);
      log[static_cast<std::size_t>(x)] = i;
      x <<= 1;
      if (x & 0x100) x ^= 0x12D;
    }
  }
  constexpr std::uint8_t mul(std::uint8_t a, std::uint8_t b) const {
    if (a == 0 || b == 0) return 0;
    return exp[static_cast<std::size_t>((log[a] + log[b]) % 255)];
  }
};

constexpr Field kField{};

// Generator (x - a^1)(x - a^2)...(x - a^n); coefficient of x^i at index i.
std::vector<std::uint8_t> generator(int n) {
  std::vector<std::uint8_t> g(static_cast<std::size_t>(n) + 1, 0);
  g[0] = 1;
  for (int i = 1; i <= n; ++i) {
    const std::uint8_t root = kField.exp[static_cast<std::size_t>(i % 255)];
    // multiply by (x + root): subtraction is addition in GF(2^8)
    for (int k = i; k >= 1; --k) {
      g[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(
          g[static_cast<std::size_t>(k - 1)] ^ kField.mul(g[static_cast<std::size_t>(k)], root));
    }
    g[0] = kField.mul(g[0], root);
  }
  return g;
}

// Remainder of data(x) * x^n divided by the generator, highest power first.
std::vector<std::uint8_t> eccOf(const std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& g) {
  const std::size_t n = g.size() - 1;
  std::vector<std::uint8_t> rem(n, 0);
  for (std::uint8_t d : data) {
    const std::uint8_t f = static_cast<std::uint8_t>(d ^ rem[0]);
    for (std::size_t k = 0; k + 1 < n; ++k) {
      rem[k] = static_cast<std::uint8_t>(rem[k + 1] ^ kField.mul(f, g[n - 1 - k]));
    }
    rem[n - 1] = kField.mul(f, g[0]);
  }
  return rem;
}

bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

const SymbolSize* sizeFor(std::size_t count) {
  for (const SymbolSize& s : kSizes) {
    if (static_cast<std::size_t>(s.dataCodewords) >= count) return &s;
  }
  return nullptr;
}

// Pads the data to the symbol's capacity: the first pad is 129 as it is,
// the others are scrambled by their position so that long runs of padding
// do not draw a regular pattern.
void pad(std::vector<std::uint8_t>& cw, std::size_t capacity) {
  if (cw.size() < capacity) cw.push_back(kPad);
  while (cw.size() < capacity) {
    const std::size_t position = cw.size() + 1;  // 1-based place in the stream
    const int pseudoRandom = static_cast<int>((149 * position) % 253) + 1;
    int value = kPad + pseudoRandom;
    if (value > 254) value -= 254;
    cw.push_back(static_cast<std::uint8_t>(value));
  }
}

// Data plus interleaved error correction for size s (data already padded).
std::vector<std::uint8_t> withEcc(const std::vector<std::uint8_t>& data, const SymbolSize& s) {
  const std::size_t blocks = static_cast<std::size_t>(s.blocks);
  const std::size_t eccPerBlock = static_cast<std::size_t>(s.eccCodewords) / blocks;
  const std::vector<std::uint8_t> g = generator(static_cast<int>(eccPerBlock));
  std::vector<std::uint8_t> out(data);
  out.resize(data.size() + static_cast<std::size_t>(s.eccCodewords), 0);
  for (std::size_t b = 0; b < blocks; ++b) {
    std::vector<std::uint8_t> blockData;
    for (std::size_t i = b; i < data.size(); i += blocks) blockData.push_back(data[i]);
    const std::vector<std::uint8_t> ecc = eccOf(blockData, g);
    for (std::size_t j = 0; j < eccPerBlock; ++j) out[data.size() + j * blocks + b] = ecc[j];
  }
  return out;
}

// --- Module placement ----------------------------------------------------------
// Each codeword's eight bits go to a fixed shape of modules ("utah") swept
// diagonally over the mapping matrix, with four special shapes where the
// sweep meets the corners. A cell holds 0 (not yet placed) or
// codeword index * 8 + bit + 1, bit 0 being the most significant.

class Placement {
 public:
  explicit Placement(int size) : n_(size), cells_(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0) {}

  void run() {
    int chr = 0;
    int row = 4;
    int col = 0;
    do {
      if (row == n_ && col == 0) corner1(chr++);
      if (row == n_ - 2 && col == 0 && n_ % 4 != 0) corner2(chr++);
      if (row == n_ - 2 && col == 0 && n_ % 8 == 4) corner3(chr++);
      if (row == n_ + 4 && col == 2 && n_ % 8 == 0) corner4(chr++);
      do {  // up and to the right
        if (row < n_ && col >= 0 && at(row, col) == 0) utah(row, col, chr++);
        row -= 2;
        col += 2;
      } while (row >= 0 && col < n_);
      row += 1;
      col += 3;
      do {  // down and to the left
        if (row >= 0 && col < n_ && at(row, col) == 0) utah(row, col, chr++);
        row += 2;
        col -= 2;
      } while (row < n_ && col >= 0);
      row += 3;
      col += 1;
    } while (row < n_ || col < n_);
    // Sizes whose sweep leaves the lower right 2 x 2 unused get a fixed
    // pattern there: dark on the diagonal.
    if (at(n_ - 1, n_ - 1) == 0) {
      cell(n_ - 1, n_ - 1) = kFixedDark;
      cell(n_ - 2, n_ - 2) = kFixedDark;
    }
  }

  // Dark or light after placing the codewords.
  bool dark(int row, int col, const std::vector<std::uint8_t>& codewords) const {
    const int v = at(row, col);
    if (v == kFixedDark) return true;
    if (v == 0) return false;
    const std::size_t index = static_cast<std::size_t>((v - 1) / 8);
    const int bit = (v - 1) % 8;
    return index < codewords.size() && ((codewords[index] >> (7 - bit)) & 1) != 0;
  }

 private:
  static constexpr int kFixedDark = -1;

  int at(int row, int col) const { return cells_[static_cast<std::size_t>(row * n_ + col)]; }
  int& cell(int row, int col) { return cells_[static_cast<std::size_t>(row * n_ + col)]; }

  void module(int row, int col, int chr, int bit) {
    if (row < 0) {
      row += n_;
      col += 4 - ((n_ + 4) % 8);
    }
    if (col < 0) {
      col += n_;
      row += 4 - ((n_ + 4) % 8);
    }
    cell(row, col) = chr * 8 + bit + 1;
  }

  void utah(int row, int col, int chr) {
    module(row - 2, col - 2, chr, 0);
    module(row - 2, col - 1, chr, 1);
    module(row - 1, col - 2, chr, 2);
    module(row - 1, col - 1, chr, 3);
    module(row - 1, col, chr, 4);
    module(row, col - 2, chr, 5);
    module(row, col - 1, chr, 6);
    module(row, col, chr, 7);
  }

  void corner1(int chr) {
    module(n_ - 1, 0, chr, 0);
    module(n_ - 1, 1, chr, 1);
    module(n_ - 1, 2, chr, 2);
    module(0, n_ - 2, chr, 3);
    module(0, n_ - 1, chr, 4);
    module(1, n_ - 1, chr, 5);
    module(2, n_ - 1, chr, 6);
    module(3, n_ - 1, chr, 7);
  }

  void corner2(int chr) {
    module(n_ - 3, 0, chr, 0);
    module(n_ - 2, 0, chr, 1);
    module(n_ - 1, 0, chr, 2);
    module(0, n_ - 4, chr, 3);
    module(0, n_ - 3, chr, 4);
    module(0, n_ - 2, chr, 5);
    module(0, n_ - 1, chr, 6);
    module(1, n_ - 1, chr, 7);
  }

  void corner3(int chr) {
    module(n_ - 3, 0, chr, 0);
    module(n_ - 2, 0, chr, 1);
    module(n_ - 1, 0, chr, 2);
    module(0, n_ - 2, chr, 3);
    module(0, n_ - 1, chr, 4);
    module(1, n_ - 1, chr, 5);
    module(2, n_ - 1, chr, 6);
    module(3, n_ - 1, chr, 7);
  }

  void corner4(int chr) {
    module(n_ - 1, 0, chr, 0);
    module(n_ - 1, n_ - 1, chr, 1);
    module(0, n_ - 3, chr, 2);
    module(0, n_ - 2, chr, 3);
    module(0, n_ - 1, chr, 4);
    module(1, n_ - 3, chr, 5);
    module(1, n_ - 2, chr, 6);
    module(1, n_ - 1, chr, 7);
  }

  int n_;
  std::vector<int> cells_;
};

}  // namespace

std::vector<std::uint8_t> encodeAscii(const char* text, std::uint32_t length) {
  std::vector<std::uint8_t> cw;
  cw.reserve(length);
  for (std::uint32_t i = 0; i < length; ++i) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    if (isDigit(c) && i + 1 < length && isDigit(static_cast<std::uint8_t>(text[i + 1]))) {
      const int pair = (c - '0') * 10 + (static_cast<std::uint8_t>(text[i + 1]) - '0');
      cw.push_back(static_cast<std::uint8_t>(130 + pair));
      ++i;
    } else if (c >= 128) {
      cw.push_back(kUpperShift);
      cw.push_back(static_cast<std::uint8_t>(c - 128 + 1));
    } else {
      cw.push_back(static_cast<std::uint8_t>(c + 1));
    }
  }
  return cw;
}

std::optional<int> symbolSideFor(std::size_t count) {
  const SymbolSize* s = sizeFor(count);
  if (!s) return std::nullopt;
  return s->side;
}

std::vector<std::uint8_t> symbolCodewords(const char* text, std::uint32_t length) {
  std::vector<std::uint8_t> data = encodeAscii(text, length);
  const SymbolSize* s = sizeFor(data.size());
  if (!s) return {};
  pad(data, static_cast<std::size_t>(s->dataCodewords));
  return withEcc(data, *s);
}

}  // namespace datamatrix

BarcodeSymbol* bk_symbol_create_datamatrix(const char* text, std::uint32_t length, int /*flags*/) {
  using namespace datamatrix;
  BarcodeSymbol* sym = bk_symbol_create();
  sym->type = BK_TYPE_DATAMATRIX;
  if (!text && length > 0) {
    sym->error = BK_ERROR_INVALID_CODE;
    return sym;
  }

  std::vector<std::uint8_t> data = encodeAscii(text, length);
  const SymbolSize* s = sizeFor(data.size());
  if (!s) {
    sym->error = BK_ERROR_TOO_LARGE;
    return sym;
  }
  pad(data, static_cast<std::size_t>(s->dataCodewords));
  const std::vector<std::uint8_t> codewords = withEcc(data, *s);

  const int regions = s->regionsPerSide;
  const int regionSide = (s->side - 2 * regions) / regions;  // data modules per region side
  Placement placement(regions * regionSide);
  placement.run();

  bk_symbol_accept(sym, text, length);
  sym->columns = s->side;
  const int side = s->side;
  const int block = regionSide + 2;  // a region with its finder and timing border
  BitBuffer* bits = sym->bits;
  // Size the buffer once: setting the last module allocates everything.
  bk_bitbuffer_set(bits, static_cast<std::uint32_t>(side * side - 1), 0);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const int by = y % block;
      const int bx = x % block;
      bool dark;
      if (bx == 0 || by == block - 1) {
        dark = true;  // solid L of the finder: left column and bottom row
      } else if (by == 0) {
        dark = bx % 2 == 0;  // timing along the top
      } else if (bx == block - 1) {
        dark = by % 2 == 1;  // timing down the right
      } else {
        const int mr = (y / block) * regionSide + by - 1;
        const int mc = (x / block) * regionSide + bx - 1;
        dark = placement.dark(mr, mc, codewords);
      }
      if (dark) bk_bitbuffer_set(bits, static_cast<std::uint32_t>(y * side + x), 1);
    }
  }
  return sym;
}

}  // namespace barcode
