/*
 * Checks the verify-code rules against a table of allowed and refused codes, then upper-casing and
 * the refusal of empty and 65-character codes.
 */
#include <gtest/gtest.h>

#include "linkor/server/CodeRules.h"

TEST(CodeRules, VerifyCodesMustBeLongEnoughAndMixed) {
    struct Case {
        const char* code;
        bool allowed;
    };
    // The rows mark the length limits: NEWVER1! has 8 characters and SHORT1! has 7, while the last
    // two have 20 and 21.
    const Case cases[] = {
        {"NEWVER1!", true},
        {"LONGER-CODE-2024", true},
        {"SHORT1!", false},
        {"NOPUNCT12", false},
        {"NODIGIT!!", false},
        {"12345678!", false},
        {"HAS BLANK1!", false},
        {"SEMI;COLON1", false},
        {"CARET^CODE1", false},
        {"ABCDEFGHIJKLMNOPQ1!X", true},
        {"ABCDEFGHIJKLMNOPQR1!X", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodeRules::VerifyCodeProblem(c.code).isEmpty(), c.allowed) << c.code;
    }
}

TEST(CodeRules, CodesCompareWithoutLetterCase) {
    EXPECT_EQ(CodeRules::Normalized("demo1"), "DEMO1");
    EXPECT_FALSE(CodeRules::IsWellFormedCode(""));
    EXPECT_FALSE(CodeRules::IsWellFormedCode(QString(65, QChar('A'))));
}
