#pragma once
// PDF417's symbol-character table read off symbols that the zint program
// draws: for data whose codewords the kit's own encoder computes (byte and
// numeric compaction, row indicators, Reed-Solomon over GF(929)), every row
// of zint's modules shows the 17-module pattern of each codeword of that
// row's cluster. Many varied symbols cover all 3 x 929 entries. Observations
// must agree: a symbol that contradicts the others is one whose codewords
// differ from zint's, and it is dropped, never guessed at.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pdf417_derivation {

constexpr int kClusters = 3;
constexpr int kValues = 929;
// An entry counts only when at least this many symbols show it.
constexpr int kMinConfirmations = 2;

// 0 where no pattern was found.
using Table = std::array<std::array<std::uint32_t, kValues>, kClusters>;
using Confirmations = std::array<std::array<int, kValues>, kClusters>;

struct Input {
  std::string data;  // bytes
  int level = 0;     // error correction level, 0 to 8
  int columns = 1;   // data columns, 1 to 30
};

// The fixed, seeded inputs of the derivation: random bytes of 128 to 255
// (byte compaction) and random digits (numeric compaction), at every level,
// in 1 to 30 columns, of lengths up to the largest symbol.
std::vector<Input> derivationInputs();

// The kit's encoder flags for an input.
int flagsOf(const Input& input);

// zint's modules of the input drawn with the given shape, one string of '0'
// and '1' a row, cut to the symbol's width; nothing when zint refused it.
std::optional<std::vector<std::string>> zintRows(const Input& input, int rows, int columns);

struct Observation {
  int cluster = 0;  // 0, 1, 2 for the clusters numbered 0, 3, 6
  int value = 0;
  std::uint32_t pattern = 0;  // 17 modules, the leftmost the most significant bit
};

// What zint's rows say about our codewords of the input: each codeword of
// every row (indicators included) with the pattern zint drew there. Nothing
// when the shapes differ (rows, width, start or stop patterns), since then
// the codewords cannot be lined up.
std::optional<std::vector<Observation>> observe(const Input& input, const std::vector<std::string>& rows);

struct Reading {
  std::string name;
  std::vector<Observation> observations;
};

// Our layout of the input beside zint's drawing of it; nothing when the
// kit refuses the input, zint refuses it or the shapes differ.
std::optional<Reading> read(const Input& input, const std::string& name);

struct Derivation {
  Table table{};
  Confirmations confirmations{};     // symbols that show each entry
  std::vector<std::size_t> dropped;  // readings that disagreed, by index
  std::size_t kept = 0;
};

// Every entry on which the readings kept agree. A reading is dropped when one
// of its observations gives an entry another pattern than most symbols give
// it, or gives its pattern to another value than most do (ties count as
// disagreement); the vote is repeated without it until the rest agree.
Derivation derive(const std::vector<Reading>& readings);

// What is wrong with a table: missing or weakly confirmed entries (when
// confirmations are given), patterns that are not 4 bars and 4 spaces of 1 to
// 6 modules in 17, patterns of another cluster, and patterns used twice in a
// cluster. Empty for a sound table.
std::vector<std::string> tableProblems(const Table& table, const Confirmations* confirmations);

// The cluster number (0, 3 or 6) of a 17-module pattern of 4 bars and 4
// spaces: bar widths b1 - b2 + b3 - b4, modulo 9.
int clusterNumber(std::uint32_t pattern);

// The source file of the table, with the line that says how to regenerate it.
std::string generatedSource(const Table& table, const std::string& summary);

}  // namespace pdf417_derivation
