#include "platform/spooler/font_subsets.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>
#include <vector>

namespace platform::spooler::internal {

namespace {

constexpr std::size_t kEntrySize = 20;  // one line of a cross-reference table
constexpr std::size_t kTagSize = 7;     // "ABCDEF+"

bool isDelimiter(char c) {
  return std::isspace(static_cast<unsigned char>(c)) || std::string_view("()<>[]{}/%").find(c) != std::string_view::npos;
}

// The name that follows key ("/FontName /") in text, "" when there is none;
// at receives where the name begins.
std::string_view nameAfter(std::string_view text, std::string_view key, std::size_t& at) {
  const std::size_t found = text.find(key);
  if (found == std::string_view::npos) return {};
  at = found + key.size();
  std::size_t end = at;
  while (end < text.size() && !isDelimiter(text[end])) ++end;
  return text.substr(at, end - at);
}

bool isSubsetTag(std::string_view name) {
  if (name.size() <= kTagSize || name[kTagSize - 1] != '+') return false;
  return std::all_of(name.begin(), name.begin() + kTagSize - 1, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// A number written at the start of text; false when there is none.
bool readNumber(std::string_view text, std::size_t& at, long long& value) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  const std::size_t begin = at;
  value = 0;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - begin < 12) {
    value = value * 10 + (text[at] - '0');
    ++at;
  }
  return at > begin;
}

struct Entry {
  std::size_t line;    // where its line begins in the document
  long long offset;    // where its object begins
};

}  // namespace

std::string tagFontSubsets(std::string pdf, std::size_t from) {
  const std::string_view text(pdf);
  // Positions in the document are from + positions in text.
  const auto base = static_cast<long long>(from);
  // The last cross-reference table, and its one or more sections of entries.
  const std::size_t startKey = text.rfind("startxref");
  if (startKey == std::string_view::npos) return pdf;
  std::size_t at = startKey + 9;
  long long table = 0;
  if (!readNumber(text, at, table) || table < base || static_cast<std::size_t>(table - base) >= startKey) return pdf;
  const std::size_t startNumber = text.find_first_not_of(" \r\n", startKey + 9);
  at = static_cast<std::size_t>(table - base);
  if (text.substr(at, 4) != "xref") return pdf;
  at += 4;
  std::vector<Entry> entries;
  for (;;) {
    std::size_t probe = at;
    long long first = 0, count = 0;
    if (!readNumber(text, probe, first) || !readNumber(text, probe, count)) break;
    while (probe < text.size() && (text[probe] == ' ' || text[probe] == '\r' || text[probe] == '\n')) ++probe;
    if (count < 0 || static_cast<std::size_t>(count) > (text.size() - probe) / kEntrySize) return pdf;
    for (long long i = 0; i < count; ++i) {
      const std::size_t line = probe + static_cast<std::size_t>(i) * kEntrySize;
      std::size_t digits = line;
      long long offset = 0;
      if (!readNumber(text, digits, offset) || digits != line + 10) return pdf;
      if (text[line + 17] == 'n') {
        if (offset <= 0 || offset >= table) return pdf;
        // An object before text is neither read nor moved.
        if (offset >= base) entries.push_back({line, offset});
      }
    }
    at = probe + static_cast<std::size_t>(count) * kEntrySize;
  }
  const std::size_t trailer = text.find_first_not_of(" \r\n", at);
  if (entries.empty() || trailer == std::string_view::npos || text.substr(trailer, 7) != "trailer") return pdf;

  // Each object's dictionary within text: its text up to its stream, if it
  // has one.
  std::vector<long long> starts;
  for (const Entry& e : entries) starts.push_back(e.offset - base);
  std::sort(starts.begin(), starts.end());
  std::vector<std::string_view> dictionaries;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t begin = static_cast<std::size_t>(starts[i]);
    const std::size_t end =
        i + 1 < starts.size() ? static_cast<std::size_t>(starts[i + 1]) : static_cast<std::size_t>(table - base);
    std::string_view object = text.substr(begin, end - begin);
    const std::size_t stream = object.find("stream");
    dictionaries.push_back(object.substr(0, stream));
  }

  std::map<std::string_view, std::string_view> tags;  // face -> tagged name
  for (std::string_view d : dictionaries) {
    if (d.find("/FontDescriptor") == std::string_view::npos) continue;
    std::size_t nameAt = 0;
    const std::string_view name = nameAfter(d, "/FontName /", nameAt);
    if (isSubsetTag(name)) tags.emplace(name.substr(kTagSize), name.substr(0, kTagSize));
  }
  // Where a tag goes in: before each BaseFont name of a tagged face.
  std::vector<std::pair<std::size_t, std::string>> insertions;
  for (std::string_view d : dictionaries) {
    std::size_t nameAt = 0;
    const std::string_view name = nameAfter(d, "/BaseFont /", nameAt);
    const auto tag = tags.find(name);
    if (tag == tags.end()) continue;
    insertions.emplace_back(static_cast<std::size_t>(d.data() - text.data()) + nameAt, std::string(tag->second));
  }
  if (insertions.empty()) return pdf;
  std::sort(insertions.begin(), insertions.end());

  // Everything after an insertion moves by the bytes inserted before it.
  const auto moved = [&](long long position) {
    long long shift = 0;
    for (const auto& [where, tag] : insertions) {
      if (base + static_cast<long long>(where) < position) shift += static_cast<long long>(tag.size());
    }
    return position + shift;
  };
  for (const Entry& e : entries) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%010lld", moved(e.offset));
    pdf.replace(e.line, 10, digits, 10);
  }
  std::size_t numberEnd = startNumber;
  while (numberEnd < pdf.size() && std::isdigit(static_cast<unsigned char>(pdf[numberEnd]))) ++numberEnd;
  pdf.replace(startNumber, numberEnd - startNumber, std::to_string(moved(table)));
  // Last first, so the earlier positions stay where they were.
  for (auto it = insertions.rbegin(); it != insertions.rend(); ++it) pdf.insert(it->first, it->second);
  return pdf;
}

}  // namespace platform::spooler::internal
