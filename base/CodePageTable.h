#pragma once

#include <QString>

// The 256 characters of a single-byte code page named by name or by its
// Windows number, unmapped bytes as U+FFFD; false when the page is unknown.
// Windows asks the system's own conversion (a Qt without ICU knows only a
// few pages and falls back to Windows-1252 silently), elsewhere Qt's.
bool SingleByteTable(const QString& name, char16_t (&table)[256]);
