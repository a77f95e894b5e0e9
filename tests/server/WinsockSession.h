#pragma once

#include <QString>
#include <QStringList>

#include "linkor/base/Params.h"
#include "linkor/util/ZQRHash.h"
#include "linkor/wire/ServerProcedures.h"
#include "linkor/wire/Wsockc.h"

// One connection through the client's own transport, for the end-to-end tests.
class WinsockSession {
  public:
    struct Result {
        QString security;
        QStringList lines;
    };

    WinsockSession(const QString& host, int port) {
        socket_ = session_.NetworkConnect(false, host, port, CallLimitSeconds);
    }
    ~WinsockSession() { session_.NetworkDisconnect(socket_); }
    // A copy would hold the same socket number and disconnect it a second time.
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;

    bool Connected() const { return session_.IsConnected; }

    Result Call(const QString& procedure, const QStringList& literals = {}) {
        TParams params;
        for (int i = 0; i < literals.size(); ++i) {
            params.GetParameter(i)->SetPType(TParamType::literal);
            params.GetParameter(i)->SetValue(literals[i]);
        }
        return Call(procedure, params);
    }

    Result Call(const QString& procedure, TParams& params) {
        QString security;
        QString application;
        const QString data = session_.tCall(socket_, procedure, QStringLiteral("0"), &params,
                                            security, application, CallLimitSeconds);
        return Result{security, data.split(QStringLiteral("\r\n"))};
    }

    // "KMV ESSO VALIDATE" with `token` in numbered pieces of 200 characters.
    Result ValidateToken(const QString& token) {
        TParams params;
        TParamRecord* param = params.GetParameter(0);
        param->SetPType(TParamType::global);
        for (qsizetype start = 0, k = 0; start < token.size(); start += TokenPieceLength, ++k) {
            param->Mult()->SetFMultiple(QString::number(k), token.mid(start, TokenPieceLength));
        }
        return Call(ServerProcedure::EssoValidate, params);
    }

    // "KMV AV CODE" with an enciphered code pair.
    Result SignOn(const QString& access, const QString& verify) {
        // The pair is joined first and enciphered as a whole, unlike the codes of a change
        // request.
        return Call(ServerProcedure::AvCode, {Encipher(access + QLatin1Char(';') + verify)});
    }

  private:
    static constexpr int CallLimitSeconds = 30;
    static constexpr qsizetype TokenPieceLength = 200;
    TZQRWinsock session_;
    int socket_ = 0;
};
