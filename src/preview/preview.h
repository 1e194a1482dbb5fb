#pragma once
// The print preview of a job recorded with preview on.

namespace preview {

// Makes the preview the one that the print engine opens at the end of a
// previewed job.
void installPreview();

namespace internal {

// Opens the preview for the current job and returns when it has closed.
// For now it prepares the texts and the preview's state and returns: the
// job's page files stay in the temporary folder.
void TK_PRINTER_SHOWPREVIEW();

}  // namespace internal
}  // namespace preview
