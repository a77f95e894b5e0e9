#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// How the outcome of a call is written. As text: the result lines on
// standard output, the failure on standard error. With --json: one JSON
// object per call on one line of standard output, so that a script can tell
// which lines belong to which call:
//   {"procedure":"P","ok":true,"lines":["..."]}
//   {"procedure":"P","ok":false,"error":"...","code":10060}
// ("code" is null for a failure without an error number; never 0).
class CallReport {
  public:
    explicit CallReport(bool json) : json_(json) {}

    bool Json() const { return json_; }
    void Succeeded(const QString& procedure, const QStringList& lines) const;
    void Failed(const QString& procedure, const QString& text, std::optional<int> code) const;

  private:
    bool json_;
};

// "linkor: TEXT" on standard error, escaped when that is a terminal.
void ReportFailure(const QString& text);
