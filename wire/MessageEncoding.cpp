#include "wire/MessageEncoding.h"

#include "client/Params.h"
#include "util/Exception.h"
#include "wire/AnsiCodePage.h"
#include "wire/ServerProcedures.h"

namespace {

constexpr int MaxShortLength = 255;

QByteArray CallHeader(int countWidth) { return "[ZQR]11" + QByteArray::number(countWidth) + "02"; }

QByteArray CommandHeader(int countWidth) {
    return "[ZQR]10" + QByteArray::number(countWidth) + "04";
}

void AppendListBody(TMult& mult, int width, QByteArray& out) {
    const QString emptyMarker(QChar(1));
    QString subscript = mult.First();
    if (subscript.isEmpty()) {
        out += LPack(QString(), width);
        return;
    }
    bool first = true;
    while (!subscript.isEmpty()) {
        if (!first) {
            out += 't';
        }
        first = false;
        QString value = mult.GetFMultiple(subscript);
        if (value.isEmpty()) {
            value = emptyMarker;
            mult.SetFMultiple(subscript, value);
        }
        out += LPack(subscript, width);
        out += LPack(value, width);
        subscript = mult.Order(subscript, 1);
    }
}

void AppendEntry(TParamRecord& record, int width, QByteArray& out) {
    switch (record.PType()) {
        case TParamType::literal:
            out += '0' + LPack(record.Value(), width) + 'f';
            break;
        case TParamType::reference:
            out += '1' + LPack(record.Value(), width) + 'f';
            break;
        case TParamType::list:
        case TParamType::global:
            out += record.PType() == TParamType::list ? '2' : '3';
            AppendListBody(*record.Mult(), width, out);
            out += 'f';
            break;
        case TParamType::empty:
            out += "4f";
            break;
        case TParamType::stream:
            out += '5' + LPack(record.Value(), width) + 'f';
            break;
        case TParamType::undefined:
            break;
    }
}

}  // namespace

QByteArray LPack(const QString& text, int width) {
    const QByteArray digits = QByteArray::number(text.size());
    if (digits.size() > width) {
        throw Exception(QStringLiteral("In generation of message to server, call to LPack where "
                                       "Length of string of %1 chars exceeds number of chars for "
                                       "output length (%2)")
                            .arg(digits.size())
                            .arg(width));
    }
    QByteArray out = QByteArray(width - digits.size(), '0') + digits;
    AnsiCodePage::Active().EncodeAppend(text, out);
    return out;
}

QByteArray SPack(const QString& text) {
    if (text.size() > MaxShortLength) {
        throw Exception(QStringLiteral("In generation of message to server, call to SPack with "
                                       "Length of string of %1 chars which exceeds max of 255 "
                                       "chars")
                            .arg(text.size()));
    }
    QByteArray out(1, static_cast<char>(text.size()));
    AnsiCodePage::Active().EncodeAppend(text, out);
    return out;
}

QByteArray BuildPar(int, const QString& api, const QString& RPCVer, TParams* Parameters,
                    int countWidth) {
    QByteArray section("5");
    if (Parameters != nullptr) {
        const int count = Parameters->Count();
        for (int i = 0; i < count; ++i) {
            AppendEntry(*Parameters->GetParameter(i), countWidth, section);
        }
    }
    if (section.size() == 1) {
        section += "4f";
    }
    return CallHeader(countWidth) + SPack(RPCVer) + SPack(api) + section + EndOfMessage;
}

QByteArray BuildConnectCommand(const QString& localAddress, const QString& localName,
                               int countWidth) {
    QByteArray message = CommandHeader(countWidth) + SPack(SessionCommand::Connect) + '5';
    for (const QString& value : {localAddress, QStringLiteral("0"), localName}) {
        message += '0' + LPack(value, countWidth) + 'f';
    }
    return message + EndOfMessage;
}

QByteArray BuildByeCommand(int countWidth) {
    return CommandHeader(countWidth) + SPack(SessionCommand::Bye) + EndOfMessage;
}
