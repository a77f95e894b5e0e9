#pragma once

#include <QString>

class TParamRecord;

// The longest text one value may have on the wire: its length goes out in
// three decimal digits.
inline constexpr qsizetype LongestWireValue = 999;

// Why parameter `index` cannot be sent as it stands (a text, subscript or
// list value longer than LongestWireValue), or an empty text when it can.
QString ParamLengthProblem(int index, const TParamRecord& record);
