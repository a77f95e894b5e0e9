#include "linkor/cli/SecretEnvironment.h"

#include <cstdlib>
#include <cstring>

QString TakeSecretVariable(const char* name) {
    char* value = std::getenv(name);
    if (value == nullptr) {
        return QString();
    }
    const QString text = QString::fromLocal8Bit(value);
    // Unsetting only drops the pointer: the block the process started with
    // keeps the text. Volatile, so the writes are not left out as unread.
    for (volatile char* at = value; *at != '\0'; ++at) {
        *at = '\0';
    }
    qunsetenv(name);
    return text;
}
