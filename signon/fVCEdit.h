#pragma once

class TVCEdit;

// Opens the verify-code change window over the change; true when it ended
// with the OK result (the code was changed).
bool RunVCEditWindow(TVCEdit& change);
