#pragma once

#include "linkor/base/Export.h"

class QWidget;

// Keeps a frame round whichever control of the window has the keyboard focus,
// however the focus got there: some styles show the focus only once Tab has
// been pressed, and none shows it on a read-only text viewer.
LINKOR_WIDGETS_EXPORT void FrameTheFocus(QWidget& window);
