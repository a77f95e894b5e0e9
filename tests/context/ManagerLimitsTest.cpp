// The manager's time limits may only be shortened through the environment;
// anything else is named in a warning and the real limit stays.
#include <gtest/gtest.h>

#include "linkor/context/manager/ManagerLimits.h"

namespace {

TEST(ManagerLimits, TheEnvironmentShortensTheTimeLimitsAndNothingElse) {
    const ManagerLimits defaults;
    const struct {
        const char* value;
        int expected;  // 0: the default stays, with a warning
    } cases[] = {
        {"250", 250}, {"1", 1}, {"0", 0}, {"-5", 0}, {"99999999", 0}, {"12ms", 0}, {"", 0},
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        if (c.value[0] == '\0') {
            continue;  // Windows has no empty variable: setting one empty removes it
        }
#endif
        qputenv(ChangeLimitVariable, c.value);
        qputenv(JoinLimitVariable, c.value);
        QString warnings;
        const ManagerLimits limits = ManagerLimits::FromEnvironment(&warnings);
        EXPECT_EQ(limits.changeLimitMs, c.expected ? c.expected : defaults.changeLimitMs)
            << c.value;
        EXPECT_EQ(limits.joinLimitMs, c.expected ? c.expected : defaults.joinLimitMs) << c.value;
        EXPECT_EQ(warnings.contains(QLatin1String(ChangeLimitVariable)), c.expected == 0)
            << c.value;
        EXPECT_GE(limits.maxConnections, 1);
    }
    qunsetenv(ChangeLimitVariable);
    qunsetenv(JoinLimitVariable);
    QString warnings;
    const ManagerLimits limits = ManagerLimits::FromEnvironment(&warnings);
    EXPECT_EQ(limits.changeLimitMs, 30000);
    EXPECT_EQ(limits.joinLimitMs, defaults.joinLimitMs);
}

}  // namespace
