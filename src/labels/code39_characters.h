#pragma once
// The characters of Code 39 (ISO/IEC 16388) and their values, the one
// definition that the label checks and the barcode kit's encoder share.

#include <string_view>

namespace labels {

// The 43 characters in the order of their values: 0-9 are 0 to 9, A-Z 10
// to 35, then - . space $ / + % are 36 to 42. The start and stop character
// "*" is no character of a code.
inline constexpr std::string_view kCode39Characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

// The value of a character of a code (a Windows-1252 byte), or -1 when Code
// 39 has no such character.
constexpr int code39Value(unsigned char c) {
  const std::size_t at = kCode39Characters.find(static_cast<char>(c));
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace labels
