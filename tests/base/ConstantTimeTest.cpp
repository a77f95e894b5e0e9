/*
 * Tests that ConstantTimeEquals answers as ordinary equality does, with the length and any bytes
 * after a zero byte counting too. Explicit lengths keep those bytes in the values; timing is not
 * measured.
 */
#include <gtest/gtest.h>

#include "linkor/base/ConstantTime.h"

namespace {

TEST(ConstantTimeEquals, IsEqualityOfTheWholeBytes) {
    const struct {
        QByteArray a, b;
        bool equal;
    } cases[] = {
        {"", "", true},
        {"secret", "secret", true},
        {"secret", "secreT", false},
        {"secret", QByteArray("secret\0", 7), false},
        {QByteArray("a\0b", 3), QByteArray("a\0c", 3), false},
        {"secret", "secrets", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConstantTimeEquals(c.a, c.b), c.equal)
            << c.a.toHex().data() << " " << c.b.toHex().data();
    }
}

}  // namespace
