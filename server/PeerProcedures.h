#pragma once

#include <QString>

// The procedure one server of this kind asks another: is this visitor token
// genuine, and whose is it? Parameters: 0 the enciphered token, 1 the
// enciphered secret of the asking server. Reply: line 0 "1" with lines 1 to 6
// the user's number, name, standard name, title, person identifier and the
// answering server's domain; or line 0 "0" with the reason in line 1.
namespace PeerProcedure {
inline const QString VisitorValidate = QStringLiteral("KMV VISITOR VALIDATE");
}
