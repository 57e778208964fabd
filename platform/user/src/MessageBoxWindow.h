// The drawn message box.
#pragma once

#include "MessageBox.h"

namespace user {

bool ShouldDrawMessageBox();
// Shows the box modally over its owner and returns the button chosen.
int RunDrawnMessageBox(const MessageBoxCall& call);

}  // namespace user
