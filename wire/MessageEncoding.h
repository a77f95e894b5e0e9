#pragma once

#include <QByteArray>
#include <QString>

class CallMessageStart;
class TParams;

// The count width that every session starts with and nothing changes.
inline constexpr int DefaultCountWidth = 3;

// The byte that ends every message and every reply.
inline constexpr char EndOfMessage = '\x04';

// The length of text in exactly `width` decimal digits, then the text, in the
// wire's code page. Throws Exception when the length needs more digits.
QByteArray LPack(const QString& text, int width);

// One byte holding the length of text (0 to 255), then the text. Throws
// Exception for a longer text.
QByteArray SPack(const QString& text);

// The call message for procedure `api` with version text `RPCVer`. Reads every
// slot of Parameters (which may be null) and stores the code-1 character in
// list entries whose value is empty. hSocket is not used.
QByteArray BuildPar(int hSocket, const QString& api, const QString& RPCVer, TParams* Parameters,
                    int countWidth = DefaultCountWidth);
// The same message written into `message`, whose storage is reused when it is
// large enough and not shared. With `start`, the message's start is copied
// from the last one composed there for the same procedure, and kept there.
void BuildParInto(QByteArray& message, const QString& api, const QString& RPCVer,
                  TParams* Parameters, int countWidth = DefaultCountWidth,
                  CallMessageStart* start = nullptr);

// The connect command "TCPConnect" with the local address text, "0" and the
// local name.
QByteArray BuildConnectCommand(const QString& localAddress, const QString& localName,
                               int countWidth = DefaultCountWidth);

// The good-bye command "#BYE#".
QByteArray BuildByeCommand(int countWidth = DefaultCountWidth);
