#include <gtest/gtest.h>

#include "client/Params.h"
#include "util/Exception.h"
#include "wire/MessageEncoding.h"

namespace {

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

TEST(BuildPar, EchoCallIsTheFortyEightBytesOfTheWorkedExample) {
    TParams params;
    params[0]->SetPType(TParamType::literal);
    params[0]->SetValue(QStringLiteral("Hello"));
    const QByteArray message =
        BuildPar(0, QStringLiteral("ZQR EXAMPLE ECHO STRING"), QStringLiteral("0"), &params);
    EXPECT_EQ(message, Hex("5B5A51525D31313330320130175A5152"
                           "204558414D504C45204543484F205354"
                           "52494E4735303030354865 6C6C6F6604"));
}

TEST(BuildPar, KeepAliveAndGoodByeAreByteExact) {
    EXPECT_EQ(BuildPar(0, QStringLiteral("ZQR IM HERE"), QStringLiteral("1.106"), nullptr),
              Hex("5B5A51525D3131333032053 12E3130360B") + "ZQR IM HERE" + Hex("35346604"));
    EXPECT_EQ(BuildByeCommand(), Hex("5B5A51525D313033303405234259452304"));
}

}  // namespace
