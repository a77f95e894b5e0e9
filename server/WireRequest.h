#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "linkor/base/Params.h"

// One parameter of a request as the server read it.
struct RequestParam {
    TParamType type = TParamType::literal;
    QString value;
    // Subscript and value of each entry of a list or global parameter, in the
    // order sent.
    std::vector<std::pair<QString, QString>> entries;
};

// One whole request: a call of a remote procedure, or one of the session's
// own commands.
struct WireRequest {
    bool isCommand = false;
    int countWidth = 0;
    QString version;  // empty for commands
    QString name;
    std::vector<RequestParam> params;

    // The value of parameter `index`, or the empty text when it was not sent.
    QString Value(std::size_t index) const {
        return index < params.size() ? params[index].value : QString();
    }
};
