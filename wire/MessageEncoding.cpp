#include "wire/MessageEncoding.h"

#include <charconv>
#include <iterator>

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

void AppendLPack(const QString& text, int width, QByteArray& out) {
    char digits[24];
    const int length =
        static_cast<int>(std::to_chars(std::begin(digits), std::end(digits), text.size()).ptr -
                         digits);
    if (length > width) {
        throw Exception(QStringLiteral("In generation of message to server, call to LPack where "
                                       "Length of string of %1 chars exceeds number of chars for "
                                       "output length (%2)")
                            .arg(length)
                            .arg(width));
    }
    out.append(width - length, '0');
    out.append(digits, length);
    AnsiCodePage::Active().EncodeAppend(text, out);
}

// Walks the entries by position, which is list order, so that each costs no
// lookup; like a walk by Order it ends before an empty subscript.
void AppendListBody(TMult& mult, int width, QByteArray& out) {
    const QString emptyMarker(QChar(1));
    const int size = static_cast<int>(mult.Size());
    bool written = false;
    for (int position = 0; position < size; ++position) {
        const QString subscript = mult.Subscript(position);
        if (subscript.isEmpty()) {
            break;
        }
        if (written) {
            out += 't';
        }
        written = true;
        QString value = mult.ValueAt(position);
        if (value.isEmpty()) {
            value = emptyMarker;
            mult.SetFMultiple(subscript, value);
        }
        AppendLPack(subscript, width, out);
        AppendLPack(value, width, out);
    }
    if (!written) {
        AppendLPack(QString(), width, out);
    }
}

// A parameter entry that carries one value: its type, the value, "f".
void AppendValueEntry(char type, const QString& value, int width, QByteArray& out) {
    out += type;
    AppendLPack(value, width, out);
    out += 'f';
}

void AppendEntry(TParamRecord& record, int width, QByteArray& out) {
    switch (record.PType()) {
        case TParamType::literal:
            AppendValueEntry('0', record.Value(), width, out);
            break;
        case TParamType::reference:
            AppendValueEntry('1', record.Value(), width, out);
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
            AppendValueEntry('5', record.Value(), width, out);
            break;
        case TParamType::undefined:
            break;
    }
}

}  // namespace

QByteArray LPack(const QString& text, int width) {
    QByteArray out;
    AppendLPack(text, width, out);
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
        AppendValueEntry('0', value, countWidth, message);
    }
    return message + EndOfMessage;
}

QByteArray BuildByeCommand(int countWidth) {
    return CommandHeader(countWidth) + SPack(SessionCommand::Bye) + EndOfMessage;
}
