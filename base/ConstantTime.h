#pragma once

#include <QByteArray>

#include "linkor/base/Export.h"

// Whether two secrets' bytes are equal, in a time that does not tell where
// they first differ (only whether their lengths do).
LINKOR_EXPORT bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b);
