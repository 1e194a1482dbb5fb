#include "barcode/qrcode.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "barcode/encoders.h"
#include "barcode/reed_solomon.h"

namespace barcode {
namespace qrcode {
namespace {

constexpr int kMaxVersion = 40;
// No symbol holds more characters than version 40-L holds digits; longer
// input is refused before any work.
constexpr std::uint32_t kMaxCharacters = 7089;

// Error-correction codewords per block, by level (L, M, Q, H) and version
// (index 0 unused).
constexpr std::uint8_t kEccPerBlock[4][kMaxVersion + 1] = {
    {0,  7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0,  10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {0,  13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0,  17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};

// Error-correction blocks, by level and version.
constexpr std::uint8_t kBlocks[4][kMaxVersion + 1] = {
    {0,  1,  1,  1,  1,  1,  2,  2,  2,  2,  4,  4,  4,  4,  4,  6,  6,  6,  6,  7,  8,
     8,  9,  9,  10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {0,  1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {0,  1,  1,  2,  2,  4,  4,  6,  6,  8,  8,  8,  10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {0,  1,  1,  2,  4,  4,  4,  5,  6,  8,  8,  11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};

// Row and column centres of the alignment patterns, by version; 0 ends a list.
constexpr std::uint8_t kAlignment[kMaxVersion + 1][7] = {
    {},
    {},
    {6, 18},
    {6, 22},
    {6, 26},
    {6, 30},
    {6, 34},
    {6, 22, 38},
    {6, 24, 42},
    {6, 26, 46},
    {6, 28, 50},
    {6, 30, 54},
    {6, 32, 58},
    {6, 34, 62},
    {6, 26, 46, 66},
    {6, 26, 48, 70},
    {6, 26, 50, 74},
    {6, 30, 54, 78},
    {6, 30, 56, 82},
    {6, 30, 58, 86},
    {6, 34, 62, 90},
    {6, 28, 50, 72, 94},
    {6, 26, 50, 74, 98},
    {6, 30, 54, 78, 102},
    {6, 28, 54, 80, 106},
    {6, 32, 58, 84, 110},
    {6, 30, 58, 86, 114},
    {6, 34, 62, 90, 118},
    {6, 26, 50, 74, 98, 122},
    {6, 30, 54, 78, 102, 126},
    {6, 26, 52, 78, 104, 130},
    {6, 30, 56, 82, 108, 134},
    {6, 34, 60, 86, 112, 138},
    {6, 30, 58, 86, 114, 142},
    {6, 34, 62, 90, 118, 146},
    {6, 30, 54, 78, 102, 126, 150},
    {6, 24, 50, 76, 102, 128, 154},
    {6, 28, 54, 80, 106, 132, 158},
    {6, 32, 58, 84, 110, 136, 162},
    {6, 26, 54, 82, 110, 138, 166},
    {6, 30, 58, 86, 114, 142, 170},
};

// The level's two bits in the format information.
constexpr unsigned kLevelBits[4] = {1, 0, 3, 2};

// Windows-1252's ECI designator.
constexpr unsigned kEciWindows1252 = 23;

int sizeOf(int version) { return 17 + 4 * version; }

int alignmentCount(int version) {
  int n = 0;
  while (n < 7 && kAlignment[version][n] != 0) ++n;
  return n;
}

// Modules left for codewords: the whole square less the finder patterns with
// their separators and format information (3 × 64 + 31), the timing patterns,
// the alignment patterns (those on a timing line share 5 modules with it) and
// the two version blocks.
int dataModules(int version) {
  const int size = sizeOf(version);
  int n = size * size - 3 * 64 - 31 - 2 * (size - 16);
  const int a = alignmentCount(version);
  if (a > 0) n -= 25 * (a * a - 3) - 10 * (a - 2);
  if (version >= 7) n -= 2 * 18;
  return n;
}

int totalCodewords(int version) { return dataModules(version) / 8; }

int dataCodewords(int version, Level level) {
  const int l = static_cast<int>(level);
  return totalCodewords(version) - kEccPerBlock[l][version] * kBlocks[l][version];
}

// ---------------------------------------------------------------------------
// Segmentation

enum Mode : int { kNumeric = 0, kAlphanumeric = 1, kByte = 2 };

constexpr unsigned kModeIndicator[3] = {1, 2, 4};
constexpr unsigned kModeEci = 7;

// Character count bits by mode and by version range 1-9, 10-26, 27-40.
constexpr int kCountBits[3][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}};

int versionRange(int version) { return version <= 9 ? 0 : version <= 26 ? 1 : 2; }

// The alphanumeric value of a byte, or -1.
int alphanumericValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  switch (c) {
    case ' ': return 36;
    case '$': return 37;
    case '%': return 38;
    case '*': return 39;
    case '+': return 40;
    case '-': return 41;
    case '.': return 42;
    case '/': return 43;
    case ':': return 44;
    default: return -1;
  }
}

struct Segment {
  Mode mode;
  std::uint32_t start;
  std::uint32_t count;
};

// The DP's states: the mode of the segment that holds the current character
// and how many of that segment's characters are left over from the last
// complete group (numeric digits go in threes, alphanumeric characters in
// pairs). With the leftover known, each character's cost in bits is exact:
// a digit costs 4, 3, 3 (a group of 1, 2, 3 digits takes 4, 7, 10 bits), an
// alphanumeric character 6, 5 (6 or 11 bits), a byte 8.
constexpr int kStates = 6;
constexpr Mode kStateMode[kStates] = {kNumeric, kNumeric, kNumeric, kAlphanumeric, kAlphanumeric,
                                      kByte};
// State reached by one more character from a state of the same mode.
constexpr int kNextState[kStates] = {1, 2, 0, 4, 3, 5};
// Cost of the character that leads into the state, within one segment.
constexpr int kStepBits[kStates] = {3, 4, 3, 5, 6, 8};
// State of a segment's first character, by mode.
constexpr int kFirstState[3] = {1, 4, 5};

bool fits(Mode mode, unsigned char c) {
  if (mode == kNumeric) return c >= '0' && c <= '9';
  if (mode == kAlphanumeric) return alphanumericValue(c) >= 0;
  return true;
}

// The segmentation with the fewest bits for a version range, found by dynamic
// programming over the characters; bits receives its length with headers.
std::vector<Segment> segment(const unsigned char* text, std::uint32_t length, int range,
                             std::uint32_t& bits) {
  std::vector<Segment> segments;
  bits = 0;
  if (length == 0) return segments;
  constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::vector<std::array<std::uint32_t, kStates>> cost(length);
  std::vector<std::array<std::int8_t, kStates>> from(length);
  for (std::uint32_t i = 0; i < length; ++i) {
    cost[i].fill(kNone);
    from[i].fill(-1);
    for (int mode = 0; mode < 3; ++mode) {
      if (!fits(static_cast<Mode>(mode), text[i])) continue;
      const std::uint32_t header = 4 + static_cast<std::uint32_t>(kCountBits[mode][range]);
      const int first = kFirstState[mode];
      const std::uint32_t firstBits = static_cast<std::uint32_t>(kStepBits[first]);
      if (i == 0) {
        cost[i][first] = header + firstBits;
        continue;
      }
      for (int prev = 0; prev < kStates; ++prev) {
        if (cost[i - 1][prev] == kNone) continue;
        int state;
        std::uint32_t c;
        if (kStateMode[prev] == mode) {
          state = kNextState[prev];
          c = cost[i - 1][prev] + static_cast<std::uint32_t>(kStepBits[state]);
        } else {
          state = first;
          c = cost[i - 1][prev] + header + firstBits;
        }
        if (c < cost[i][state]) {
          cost[i][state] = c;
          from[i][state] = static_cast<std::int8_t>(prev);
        }
      }
    }
  }
  int state = 0;
  for (int s = 1; s < kStates; ++s)
    if (cost[length - 1][s] < cost[length - 1][state]) state = s;
  bits = cost[length - 1][state];
  // Walk back, closing a segment wherever the mode changes.
  std::uint32_t end = length;
  for (std::uint32_t i = length; i-- > 0;) {
    const int prev = from[i][state];
    if (i == 0 || kStateMode[prev] != kStateMode[state]) {
      segments.push_back({kStateMode[state], i, end - i});
      end = i;
    }
    if (i > 0) state = prev;
  }
  std::reverse(segments.begin(), segments.end());
  return segments;
}

// ---------------------------------------------------------------------------
// Bit stream

class BitWriter {
 public:
  void put(unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      if (bits_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1u) bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (0x80u >> (bits_ % 8)));
      ++bits_;
    }
  }
  std::size_t bits() const { return bits_; }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t bits_ = 0;
};

void putSegment(BitWriter& w, const unsigned char* text, const Segment& s, int range) {
  w.put(kModeIndicator[s.mode], 4);
  w.put(s.count, kCountBits[s.mode][range]);
  const unsigned char* p = text + s.start;
  std::uint32_t i = 0;
  switch (s.mode) {
    case kNumeric:
      for (; i + 3 <= s.count; i += 3)
        w.put(static_cast<unsigned>((p[i] - '0') * 100 + (p[i + 1] - '0') * 10 + (p[i + 2] - '0')), 10);
      if (s.count - i == 2) w.put(static_cast<unsigned>((p[i] - '0') * 10 + (p[i + 1] - '0')), 7);
      if (s.count - i == 1) w.put(static_cast<unsigned>(p[i] - '0'), 4);
      break;
    case kAlphanumeric:
      for (; i + 2 <= s.count; i += 2)
        w.put(static_cast<unsigned>(alphanumericValue(p[i]) * 45 + alphanumericValue(p[i + 1])), 11);
      if (i < s.count) w.put(static_cast<unsigned>(alphanumericValue(p[i])), 6);
      break;
    case kByte:
      for (; i < s.count; ++i) w.put(p[i], 8);
      break;
  }
}

// The data codewords: ECI, segments, terminator, padding to capacity.
std::vector<std::uint8_t> dataStream(const unsigned char* text, const std::vector<Segment>& segments,
                                     bool eci, int version, Level level) {
  const int range = versionRange(version);
  const std::size_t capacity = static_cast<std::size_t>(dataCodewords(version, level)) * 8;
  BitWriter w;
  if (eci) {
    w.put(kModeEci, 4);
    w.put(kEciWindows1252, 8);  // designators below 128 take one byte
  }
  for (const Segment& s : segments) putSegment(w, text, s, range);
  w.put(0, static_cast<int>(std::min<std::size_t>(4, capacity - w.bits())));
  if (w.bits() % 8) w.put(0, static_cast<int>(8 - w.bits() % 8));
  for (std::uint8_t pad = 0xEC; w.bits() < capacity; pad ^= 0xEC ^ 0x11) w.put(pad, 8);
  return std::move(w.bytes());
}

// Splits the data into the level's blocks (the shorter ones first), appends
// each block's check codewords and interleaves: the blocks' first data
// codewords, their second ones, ..., then their check codewords likewise.
std::vector<std::uint8_t> interleave(const std::vector<std::uint8_t>& data, int version, Level level) {
  static const GaloisField256 field(0x11D);
  const int l = static_cast<int>(level);
  const int blocks = kBlocks[l][version];
  const int eccLength = kEccPerBlock[l][version];
  const int total = totalCodewords(version);
  const int longBlocks = total % blocks;
  const int shortData = total / blocks - eccLength;
  const ReedSolomonEncoder rs(field, static_cast<std::size_t>(eccLength), 0);

  std::vector<std::uint8_t> ecc(static_cast<std::size_t>(blocks * eccLength));
  std::vector<int> starts(static_cast<std::size_t>(blocks) + 1);
  for (int b = 0, at = 0; b < blocks; ++b) {
    starts[static_cast<std::size_t>(b)] = at;
    const int length = shortData + (b >= blocks - longBlocks ? 1 : 0);
    rs.encode(data.data() + at, static_cast<std::size_t>(length), ecc.data() + b * eccLength);
    at += length;
  }
  starts[static_cast<std::size_t>(blocks)] = static_cast<int>(data.size());

  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(total));
  for (int i = 0; i <= shortData; ++i)
    for (int b = 0; b < blocks; ++b)
      if (starts[static_cast<std::size_t>(b)] + i < starts[static_cast<std::size_t>(b) + 1])
        out.push_back(data[static_cast<std::size_t>(starts[static_cast<std::size_t>(b)] + i)]);
  for (int i = 0; i < eccLength; ++i)
    for (int b = 0; b < blocks; ++b) out.push_back(ecc[static_cast<std::size_t>(b * eccLength + i)]);
  return out;
}

// ---------------------------------------------------------------------------
// Matrix

// The BCH code of the format information: 5 data bits, 10 check bits from
// the generator x^10 + x^8 + x^5 + x^4 + x^2 + x + 1, masked with 101010000010010.
unsigned formatBits(Level level, int mask) {
  const unsigned data = (kLevelBits[static_cast<int>(level)] << 3) | static_cast<unsigned>(mask);
  unsigned rem = data << 10;
  for (int i = 14; i >= 10; --i)
    if ((rem >> i) & 1u) rem ^= 0x537u << (i - 10);
  return ((data << 10) | rem) ^ 0x5412u;
}

// The version information: 6 data bits and 12 check bits from the generator
// x^12 + x^11 + x^10 + x^9 + x^8 + x^5 + x^2 + 1.
unsigned versionBits(int version) {
  const unsigned data = static_cast<unsigned>(version);
  unsigned rem = data << 12;
  for (int i = 17; i >= 12; --i)
    if ((rem >> i) & 1u) rem ^= 0x1F25u << (i - 12);
  return (data << 12) | rem;
}

class Builder {
 public:
  explicit Builder(int version)
      : version_(version), size_(sizeOf(version)),
        modules_(static_cast<std::size_t>(size_ * size_), 0),
        function_(static_cast<std::size_t>(size_ * size_), 0) {
    drawFunctionPatterns();
  }

  void placeCodewords(const std::vector<std::uint8_t>& codewords) {
    const std::size_t bits = codewords.size() * 8;
    std::size_t n = 0;
    // Two-module columns from the right, upwards and downwards in turn, the
    // vertical timing pattern skipped; leftover modules are remainder bits (0).
    for (int right = size_ - 1; right >= 1; right -= 2) {
      if (right == 6) right = 5;
      const bool upward = ((right + 1) & 2) == 0;
      for (int k = 0; k < size_; ++k) {
        const int row = upward ? size_ - 1 - k : k;
        for (int c = 0; c < 2; ++c) {
          const int column = right - c;
          if (function_[index(row, column)]) continue;
          int bit = 0;
          if (n < bits) bit = (codewords[n / 8] >> (7 - n % 8)) & 1;
          modules_[index(row, column)] = static_cast<std::uint8_t>(bit);
          ++n;
        }
      }
    }
  }

  // Applies the mask (its own inverse) and writes the format information for it.
  void applyMask(int mask, Level level) {
    // One loop per mask, so that each condition compiles to its own
    // arithmetic: the best mask is chosen by applying every one twice.
    switch (mask) {
      case 0: flipDataWhere([](int i, int j) { return (i + j) % 2 == 0; }); break;
      case 1: flipDataWhere([](int i, int) { return i % 2 == 0; }); break;
      case 2: flipDataWhere([](int, int j) { return j % 3 == 0; }); break;
      case 3: flipDataWhere([](int i, int j) { return (i + j) % 3 == 0; }); break;
      case 4: flipDataWhere([](int i, int j) { return (i / 2 + j / 3) % 2 == 0; }); break;
      case 5: flipDataWhere([](int i, int j) { return (i * j) % 2 + (i * j) % 3 == 0; }); break;
      case 6: flipDataWhere([](int i, int j) { return ((i * j) % 2 + (i * j) % 3) % 2 == 0; }); break;
      default: flipDataWhere([](int i, int j) { return ((i + j) % 2 + (i * j) % 3) % 2 == 0; }); break;
    }
    drawFormat(formatBits(level, mask));
  }

  int size() const { return size_; }
  std::vector<std::uint8_t>& modules() { return modules_; }

 private:
  std::size_t index(int row, int column) const {
    return static_cast<std::size_t>(row * size_ + column);
  }

  // Inverts the data modules (not the function patterns) where dark(row, column).
  template <typename Condition>
  void flipDataWhere(Condition dark) {
    for (int row = 0; row < size_; ++row) {
      std::uint8_t* modules = &modules_[index(row, 0)];
      const std::uint8_t* function = &function_[index(row, 0)];
      for (int column = 0; column < size_; ++column)
        modules[column] ^= static_cast<std::uint8_t>(!function[column] && dark(row, column));
    }
  }

  void setFunction(int row, int column, bool dark) {
    modules_[index(row, column)] = dark ? 1 : 0;
    function_[index(row, column)] = 1;
  }

  void drawFunctionPatterns() {
    for (int i = 0; i < size_; ++i) {
      setFunction(6, i, i % 2 == 0);
      setFunction(i, 6, i % 2 == 0);
    }
    drawFinder(3, 3);
    drawFinder(3, size_ - 4);
    drawFinder(size_ - 4, 3);
    const int a = alignmentCount(version_);
    for (int r = 0; r < a; ++r)
      for (int c = 0; c < a; ++c) {
        if ((r == 0 && c == 0) || (r == 0 && c == a - 1) || (r == a - 1 && c == 0)) continue;
        drawAlignment(kAlignment[version_][r], kAlignment[version_][c]);
      }
    drawFormat(0);  // reserves the areas; the real bits follow the mask
    if (version_ >= 7) {
      const unsigned bits = versionBits(version_);
      for (int i = 0; i < 18; ++i) {
        const bool dark = (bits >> i) & 1u;
        const int a1 = i / 3, b1 = size_ - 11 + i % 3;
        setFunction(b1, a1, dark);  // lower left, 6 columns by 3 rows
        setFunction(a1, b1, dark);  // upper right, 3 columns by 6 rows
      }
    }
  }

  // A finder pattern centred at (row, column) with its light separator.
  void drawFinder(int row, int column) {
    for (int dr = -4; dr <= 4; ++dr)
      for (int dc = -4; dc <= 4; ++dc) {
        const int r = row + dr, c = column + dc;
        if (r < 0 || r >= size_ || c < 0 || c >= size_) continue;
        const int d = std::max(std::abs(dr), std::abs(dc));
        setFunction(r, c, d != 2 && d != 4);
      }
  }

  void drawAlignment(int row, int column) {
    for (int dr = -2; dr <= 2; ++dr)
      for (int dc = -2; dc <= 2; ++dc)
        setFunction(row + dr, column + dc, std::max(std::abs(dr), std::abs(dc)) != 1);
  }

  // Both copies of the format information, bit 0 the least significant, and
  // the dark module beside the lower-left one.
  void drawFormat(unsigned bits) {
    auto bit = [bits](int i) { return ((bits >> i) & 1u) != 0; };
    for (int i = 0; i <= 5; ++i) setFunction(i, 8, bit(i));
    setFunction(7, 8, bit(6));
    setFunction(8, 8, bit(7));
    setFunction(8, 7, bit(8));
    for (int i = 9; i < 15; ++i) setFunction(8, 14 - i, bit(i));
    for (int i = 0; i < 8; ++i) setFunction(8, size_ - 1 - i, bit(i));
    for (int i = 8; i < 15; ++i) setFunction(size_ - 15 + i, 8, bit(i));
    setFunction(size_ - 8, 8, true);
  }

  int version_;
  int size_;
  std::vector<std::uint8_t> modules_;
  std::vector<std::uint8_t> function_;
};

// The light rows above and below the modules that the penalty is taken
// over: the quiet zone, which counts as light for rule 3.
constexpr int kQuiet = 4;

// Rule 1 for one more row: each column's run goes on or starts again, and
// scores 3 as it reaches five modules and 1 for each module after. The runs
// are apart from the modules, so the loop can take many columns a step.
int extendRuns(const std::uint8_t* __restrict here, const std::uint8_t* __restrict above,
               std::uint8_t* __restrict run, std::size_t n) {
  int score = 0;
  for (std::size_t c = 0; c < n; ++c) {
    const std::uint8_t length = static_cast<std::uint8_t>(run[c] * (here[c] == above[c]) + 1);
    run[c] = length;
    score += (length == 5) * 3 + (length > 5);
  }
  return score;
}

// Rules 1 and 3 down every column of a square of modules (given between its
// quiet rows) at once, each step over a whole row of them, without a branch
// on the modules.
int columnPenalty(const std::vector<std::uint8_t>& padded, int size) {
  const std::size_t n = static_cast<std::size_t>(size);
  auto row = [&](int r) { return padded.data() + static_cast<std::size_t>(r + kQuiet) * n; };
  int score = 0;
  // Rule 1: each column's current run.
  std::vector<std::uint8_t> runs(n, 1);
  for (int r = 1; r < size; ++r) score += extendRuns(row(r), row(r - 1), runs.data(), n);
  // Rule 3: 1011101 starting in row p, with rows p - 4 to p - 1 or rows
  // p + 7 to p + 10 light.
  for (int p = 0; p + 7 <= size; ++p) {
    const std::uint8_t* m[15];
    for (int k = 0; k < 15; ++k) m[k] = row(p - 4 + k);
    for (std::size_t c = 0; c < n; ++c) {
      const int finderLike = m[4][c] & (m[5][c] ^ 1) & m[6][c] & m[7][c] & m[8][c] & (m[9][c] ^ 1) & m[10][c];
      const int lightBefore = (m[0][c] | m[1][c] | m[2][c] | m[3][c]) ^ 1;
      const int lightAfter = (m[11][c] | m[12][c] | m[13][c] | m[14][c]) ^ 1;
      score += 40 * (finderLike & (lightBefore | lightAfter));
    }
  }
  return score;
}

// The modules (0 or 1, row after row) between four light rows above and
// below, as they are or turned so that their columns become rows.
std::vector<std::uint8_t> withQuietRows(const std::uint8_t* modules, int size, bool transposed) {
  const std::size_t n = static_cast<std::size_t>(size);
  std::vector<std::uint8_t> padded((n + 2 * kQuiet) * n, 0);
  std::uint8_t* out = padded.data() + kQuiet * n;
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t c = 0; c < n; ++c) out[r * n + c] = transposed ? modules[c * n + r] : modules[r * n + c];
  return padded;
}

}  // namespace

Level levelFromFlags(int flags) {
  switch (flags & FLAG_QR_LEVEL_MASK) {
    case FLAG_QR_LEVEL_L: return Level::L;
    case FLAG_QR_LEVEL_Q: return Level::Q;
    case FLAG_QR_LEVEL_H: return Level::H;
    default: return Level::M;
  }
}

int penalty(const std::uint8_t* modules, int size) {
  if (size <= 0) return 0;
  // Rules 1 and 3 down the columns, then along the rows as columns.
  int score = columnPenalty(withQuietRows(modules, size, false), size) +
              columnPenalty(withQuietRows(modules, size, true), size);
  const std::size_t n = static_cast<std::size_t>(size);
  for (std::size_t r = 0; r + 1 < n; ++r) {
    const std::uint8_t* here = modules + r * n;
    const std::uint8_t* below = here + n;
    for (std::size_t c = 0; c + 1 < n; ++c) {
      const std::uint8_t m = here[c];
      score += 3 * ((m == here[c + 1]) & (m == below[c]) & (m == below[c + 1]));
    }
  }
  long dark = 0;
  const long total = static_cast<long>(size) * size;
  for (long i = 0; i < total; ++i) dark += modules[i];
  // Ten points for every full 5 % away from one half.
  score += static_cast<int>(10 * (std::labs(20 * dark - 10 * total) / total));
  return score;
}

bool encode(const char* text, std::uint32_t length, Level level, int mask, Matrix& out) {
  if (length > kMaxCharacters) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  bool eci = false;
  for (std::uint32_t i = 0; i < length; ++i)
    if (bytes[i] >= 0x80 && bytes[i] <= 0x9F) eci = true;
  const std::uint32_t eciBits = eci ? 12 : 0;

  std::vector<Segment> segments;
  int version = 0;
  for (int range = 0, first = 1; range < 3 && version == 0; ++range) {
    const int last = range == 0 ? 9 : range == 1 ? 26 : 40;
    std::uint32_t bits = 0;
    segments = segment(bytes, length, range, bits);
    bool countsFit = true;
    for (const Segment& s : segments)
      if (s.count >> kCountBits[s.mode][range]) countsFit = false;
    for (int v = first; v <= last && countsFit; ++v)
      if (bits + eciBits <= static_cast<std::uint32_t>(dataCodewords(v, level)) * 8) {
        version = v;
        break;
      }
    first = last + 1;
  }
  if (version == 0) return false;

  Builder builder(version);
  builder.placeCodewords(interleave(dataStream(bytes, segments, eci, version, level), version, level));
  if (mask < 0 || mask > 7) {
    int best = 0;
    for (int m = 0; m < 8; ++m) {
      builder.applyMask(m, level);
      const int score = penalty(builder.modules().data(), builder.size());
      if (m == 0 || score < best) {
        best = score;
        mask = m;
      }
      builder.applyMask(m, level);  // undoes it
    }
  }
  builder.applyMask(mask, level);

  out.version = version;
  out.size = builder.size();
  out.mask = mask;
  out.level = level;
  out.modules = std::move(builder.modules());
  return true;
}

}  // namespace qrcode

BarcodeSymbol* bk_symbol_create_qrcode(const char* text, std::uint32_t length, int flags) {
  BarcodeSymbol* sym = bk_symbol_create();
  sym->type = BK_TYPE_QRCODE;
  if (!text && length > 0) {  // a length without its bytes
    sym->error = BK_ERROR_INVALID_CODE;
    return sym;
  }
  qrcode::Matrix matrix;
  if (!qrcode::encode(text ? text : "", length, qrcode::levelFromFlags(flags), -1, matrix)) {
    sym->error = BK_ERROR_TOO_LARGE;
    return sym;
  }
  bk_symbol_accept(sym, text ? text : "", length);
  sym->columns = matrix.size;
  // Thirty-two modules per append; cat_int takes bit 0 first, as the buffer stores them.
  const std::size_t n = matrix.modules.size();
  for (std::size_t i = 0; i < n; i += 32) {
    const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::size_t>(32, n - i));
    std::uint32_t word = 0;
    for (std::uint32_t k = 0; k < count; ++k) word |= static_cast<std::uint32_t>(matrix.modules[i + k]) << k;
    bk_bitbuffer_cat_int(sym->bits, word, count);
  }
  return sym;
}

}  // namespace barcode
