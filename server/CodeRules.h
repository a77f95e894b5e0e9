#pragma once

#include <QString>

// The rules that access and verify codes follow on this server.
namespace CodeRules {

inline constexpr int MinVerifyLength = 8;
inline constexpr int MaxVerifyLength = 20;
inline constexpr int MaxCodeLength = 64;

// Codes compare without regard to letter case: the change window sends
// them in upper case.
QString Normalized(const QString& code);

// Free of the separators ";" and "^", blanks and control characters, and
// not longer than MaxCodeLength.
bool IsWellFormedCode(const QString& code);

// Why `code` may not become a verify code, or the empty text when it may.
QString VerifyCodeProblem(const QString& code);

// The rules in words, for the help procedure's fallback.
QString RulesText();

}  // namespace CodeRules
