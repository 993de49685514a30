#pragma once
// The library's one user-visible message: a modal box with an OK button.

namespace talvane {

// Shows text and returns when the user has closed the box: 1 (OK).
int AfxMessageBox(const char* text);

}  // namespace talvane
