#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct CliOptions;

// One option of call and shell: its names (a single letter is a short
// option), the name of its value (empty for a switch), its line in --help,
// and what it sets. A new option is one entry in CliOptionTable().
struct CliOption {
    QStringList names;
    QString valueName;
    // The English source text; shown through LinkorText::tr.
    const char* help;
    // Called once when the option is given, with its last value (empty for a
    // switch). Throws UsageError for a value it cannot take.
    std::function<void(CliOptions&, const QString&)> apply;
};

// Every option, in the order --help lists them.
const std::vector<CliOption>& CliOptionTable();

// A whole number from low to high, or a UsageError naming where it came from.
int WholeNumber(const QString& from, const QString& text, int low, int high);
