#include "app/label_sheet_job.h"

namespace app {

void IMPRIME() {
  // The sheet is drawn and previewed by the print engine, which is not part
  // of the program yet: the button does nothing until then.
}

}  // namespace app
