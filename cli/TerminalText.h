#pragma once

#include <QString>

// Text from the server shown on a terminal: control characters other than
// tab and line feed appear as \xHH, so a server cannot move the cursor,
// repaint the screen or retitle the window. CR and CR LF are line breaks.
QString EscapeControls(const QString& text);

// The text as it goes to the descriptor: escaped when it is a terminal,
// unchanged (byte for byte) for a pipe or a file.
QString ForOutput(int fd, const QString& text);
