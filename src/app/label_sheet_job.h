#pragma once
// The label sheet job: one A4 sheet of fourteen barcode labels, printed
// through the print preview.

namespace app {

// The action of the button "IMPRIME".
void IMPRIME();

}  // namespace app
