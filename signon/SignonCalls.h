#pragma once

#include <QString>
#include <initializer_list>

class TRPCLinkor;

// Small helpers for the sign-on's calls: literal parameters, and result lines
// read without falling off the end.
namespace SignonCalls {

// Sets the procedure and its literal parameters in order, for the next call.
void SetLiterals(TRPCLinkor& component, const QString& procedure,
                 std::initializer_list<QString> literals = {});
// Sets them and calls the procedure into Results.
void CallWithLiterals(TRPCLinkor& component, const QString& procedure,
                      std::initializer_list<QString> literals = {});

// Result line n, or empty text when the reply was shorter.
QString Line(const TRPCLinkor& component, int n);

// A whole number sent by the server; raises Exception naming what came.
int ServerInteger(const QString& text, const QString& what);

}  // namespace SignonCalls
