#pragma once

// Installs the wait-cursor hooks of the non-visual layer that show the wait
// cursor as the application's override cursor. Without a GUI they do nothing.
void InstallWidgetWaitCursorHooks();
