/*
 * Sends a procedure with literal parameters and reads the reply without index errors. Results stay
 * in the component, so lines must be read before its next call replaces them.
 */
#include "linkor/signon/SignonCalls.h"

#include "linkor/base/Exception.h"
#include "linkor/client/Trpcl.h"

namespace SignonCalls {

void SetLiterals(TRPCLinkor& component, const QString& procedure,
                 std::initializer_list<QString> literals) {
    component.SetRemoteProcedure(procedure);
    int index = 0;
    for (const QString& value : literals) {
        // Parameters are numbered from 0 in list order; an empty list sets only the procedure.
        TParamRecord* record = component.Param()[index++];
        record->SetPType(TParamType::literal);
        record->SetValue(value);
    }
}

void CallWithLiterals(TRPCLinkor& component, const QString& procedure,
                      std::initializer_list<QString> literals) {
    SetLiterals(component, procedure, literals);
    component.Call();
}

QString Line(const TRPCLinkor& component, int n) {
    const QStringList& results = component.Results();
    // A two-line reply gives empty text for n = 2, so callers can compare flags without checking
    // the length.
    return n >= 0 && n < results.size() ? results.at(n) : QString();
}

int ServerInteger(const QString& text, const QString& what) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok) {
        // Quotes at most 40 characters, which keeps a long reply from swamping the message.
        throw Exception(QStringLiteral("The server sent \"%1\" as %2, which is not a whole number.")
                            .arg(text.left(40), what));
    }
    return value;
}

}  // namespace SignonCalls
