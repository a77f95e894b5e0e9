#pragma once

#include <QString>
#include <functional>

class TParamRecord;

// Fills a call parameter from its command-line form (see linkor --help):
// TEXT, literal:TEXT, reference:TEXT, stream:TEXT, empty:, list:JSON,
// global:JSON, with @FILE for TEXT or JSON, and @- for standard input when
// `standardInput` is given (it reads it). Throws UsageError.
void ApplyParam(const QString& text, TParamRecord& record,
                const std::function<QString()>& standardInput = {});
