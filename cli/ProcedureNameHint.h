#pragma once

#include <QString>
#include <QStringList>

// After a failed call: when the procedure name looks cut at a blank (the
// name and the first parameters are all upper-case words, as procedure
// names are), the hint "procedure names with blanks must be quoted" with the
// line quoted as it was probably meant. Empty when nothing suggests it.
QString ProcedureNameHint(const QStringList& words);
