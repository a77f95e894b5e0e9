#pragma once

#include <QString>

class TParamRecord;

// Fills a call parameter from its command-line form (see linkor --help):
// TEXT, literal:TEXT, reference:TEXT, stream:TEXT, empty:, list:JSON,
// global:JSON, with @FILE for TEXT or JSON. Throws UsageError.
void ApplyParam(const QString& text, TParamRecord& record);
