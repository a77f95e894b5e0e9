#pragma once

class QLineEdit;
class QRect;
class QWidget;

// A code's entry field in the sign-on windows: what is typed shows as "*",
// in the windows' bold sans serif.
QLineEdit* MakeSignonCodeField(QWidget* parent, const char* name, const QRect& geometry);
