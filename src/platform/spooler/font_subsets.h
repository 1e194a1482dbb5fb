#pragma once
// A PDF whose embedded font subsets carry their tag in every name. PDF
// names a subset "ABCDEF+Face" in its font descriptor and in the fonts'
// BaseFont; Qt's PDF writer tags the descriptor only, so readers and
// printers take the font for the whole face.

#include <cstddef>
#include <string>

namespace platform::spooler::internal {

// The document with the tag of each subset's descriptor put before the
// BaseFont names of the fonts that use that face, and its cross-reference
// table moved to match. A document this cannot read (not a single classic
// cross-reference table) is returned unchanged.
//
// pdf may be the document's end only, from the byte at from on, with the
// cross-reference table: the objects that begin before it are left as they
// are (Qt's writer writes its fonts last, after every page).
std::string tagFontSubsets(std::string pdf, std::size_t from = 0);

}  // namespace platform::spooler::internal
