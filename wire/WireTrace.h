#pragma once

#include <QLoggingCategory>
#include <QString>
#include <chrono>
#include <vector>

class TParams;

// The wire trace: every exchange of every session, as debug messages of the
// category "linkor.wire", which is off unless a logging rule enables it
// ("linkor.wire.debug=true"). Secrets never reach it: what a procedure
// carries in confidence is shown by its length only.
Q_DECLARE_LOGGING_CATEGORY(lcWire)

namespace WireTrace {

// What the trace holds back of one procedure's exchange.
struct Redaction {
    QString procedure;
    bool parameters;  // every parameter value is shown as "<redacted N bytes>"
    bool reply;       // the reply data is shown as "<redacted N bytes>"
};

// Every procedure whose parameters or reply carry codes, phrases, tokens,
// passcodes or the binding secret; any other is shown whole.
const std::vector<Redaction>& RedactionTable();

// The trace lines of one exchange: the request going out, then its reply or
// the failure that ended it.
QString Request(const QString& procedure, const QString& version, TParams* parameters);
QString Reply(const QString& procedure, const QString& security, const QString& application,
              const QString& data, std::chrono::milliseconds took);
QString Failure(const QString& procedure, const QString& message, std::chrono::milliseconds took);

}  // namespace WireTrace
