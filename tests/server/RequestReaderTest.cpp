/*
 * Feeds hand-built wire bytes to a request reader in chunks of chosen size and compares what comes
 * out. Small helpers build the length-prefixed pieces and join them into a call; one driver then
 * feeds the chunks, asks the reader for results after each and gathers the requests, the last
 * status and the last reason. The tests keep two failures apart: a refused request is passed over
 * and reading goes on, while a broken one ends the stream.
 */
#include <gtest/gtest.h>

#include "linkor/server/RequestReader.h"
#include "linkor/wire/MessageEncoding.h"
#include "linkor/wire/ServerProcedures.h"

namespace {

// The length goes into one byte, so the text can have at most 255 bytes.
QByteArray Short(const QByteArray& text) {
    return char(text.size()) + text;
}
// The length is three decimal digits: "Hello" becomes "005Hello". Padding does not shorten, so a
// text over 999 bytes would get a fourth digit and break the framing.
QByteArray Long(const QByteArray& text) {
    return QByteArray::number(text.size()).rightJustified(3, '0') + text;
}
// The 3 in "11302" is the count width and has to agree with the three digits that Long writes. The
// "5" opens the parameter section, and byte 4 ends the message.
QByteArray Call(const QByteArray& name, const QByteArray& params) {
    return "[ZQR]11302" + Short("0") + Short(name) + "5" + params + "\x04";
}

// The echo call with the one literal "Hello", 48 bytes.
const QByteArray EchoHello = Call("ZQR EXAMPLE ECHO STRING", "0" + Long("Hello") + "f");

// Holds what one run of FeedInChunks saw; the reason stays empty unless the reader refused or
// broke.
struct Fed {
    std::vector<WireRequest> requests;
    RequestReader::Status last = RequestReader::Status::NeedMore;
    QString reason;
};

// Next is called until the reader needs more bytes, since one chunk can finish a request and start
// another. After a refusal the loop goes on, which lets a test see the following request; a break
// ends the feeding. The guard of 100 keeps a reader that never asks for more from hanging the
// test.
Fed FeedInChunks(const QByteArray& bytes, qsizetype chunk,
                 const RequestReader::Limits& limits = RequestReader::Limits()) {
    RequestReader reader(limits);
    Fed fed;
    for (qsizetype offset = 0; offset < bytes.size(); offset += chunk) {
        reader.Feed(bytes.mid(offset, chunk));
        for (int guard = 0; guard < 100; ++guard) {
            fed.last = reader.Next();
            if (fed.last == RequestReader::Status::Complete) {
                fed.requests.push_back(reader.Request());
            } else if (fed.last == RequestReader::Status::Refused) {
                fed.reason = reader.Reason();
            } else {
                break;
            }
        }
        if (fed.last == RequestReader::Status::Broken) {
            fed.reason = reader.Reason();
            break;
        }
    }
    return fed;
}

// Chunks of 1 to 48 bytes put a cut at each position in the message at least once, and the last
// round delivers it whole.
TEST(RequestReader, ReadsTheEchoCallInFragmentsOfEverySize) {
    ASSERT_EQ(EchoHello.size(), 48);
    for (qsizetype chunk = 1; chunk <= EchoHello.size(); ++chunk) {
        const Fed fed = FeedInChunks(EchoHello, chunk);
        ASSERT_EQ(fed.requests.size(), 1u) << "chunk " << chunk;
        const WireRequest& request = fed.requests[0];
        EXPECT_FALSE(request.isCommand);
        EXPECT_EQ(request.countWidth, 3);
        EXPECT_EQ(request.version, "0");
        EXPECT_EQ(request.name, ServerProcedure::ExampleEchoString);
        ASSERT_EQ(request.params.size(), 1u);
        EXPECT_EQ(request.params[0].type, TParamType::literal);
        EXPECT_EQ(request.params[0].value, "Hello");
    }
}

TEST(RequestReader, ReadsEveryParameterKindAndTheSessionCommands) {
    // Digits 2, 3, 4, 1 and 5 start a list, global, empty, reference and stream parameter. Inside
    // the list, "t" says that another entry follows and "f" closes it. The empty kind is just
    // "4f", with no length or value.
    const QByteArray lists = "2" + Long("1") + Long("a") + "t" + Long("2") + Long("\x01") + "f" +
                             "3" + Long("") + "f" + "4f" + "1" + Long("ref") + "f" + "5" +
                             Long("stream") + "f";
    const QByteArray bytes = BuildConnectCommand("127.0.0.1", "host") + Call("X", lists) +
                             Call("ZQR IM HERE", "4f") + BuildByeCommand();
    const Fed fed = FeedInChunks(bytes, 7);
    ASSERT_EQ(fed.requests.size(), 4u);

    EXPECT_TRUE(fed.requests[0].isCommand);
    EXPECT_EQ(fed.requests[0].name, SessionCommand::Connect);
    EXPECT_EQ(fed.requests[0].Value(0), "127.0.0.1");
    EXPECT_EQ(fed.requests[0].Value(1), "0");
    EXPECT_EQ(fed.requests[0].Value(2), "host");

    const auto& params = fed.requests[1].params;
    ASSERT_EQ(params.size(), 5u);
    EXPECT_EQ(params[0].type, TParamType::list);
    ASSERT_EQ(params[0].entries.size(), 2u);
    EXPECT_EQ(params[0].entries[1], std::make_pair(QString("2"), QString(QChar(1))));
    EXPECT_EQ(params[1].type, TParamType::global);
    EXPECT_TRUE(params[1].entries.empty());
    EXPECT_EQ(params[2].type, TParamType::empty);
    EXPECT_EQ(params[3].type, TParamType::reference);
    EXPECT_EQ(params[3].value, "ref");
    EXPECT_EQ(params[4].type, TParamType::stream);

    EXPECT_EQ(fed.requests[2].params.size(), 1u);
    EXPECT_TRUE(fed.requests[3].isCommand);
    EXPECT_EQ(fed.requests[3].name, SessionCommand::Bye);
    EXPECT_TRUE(fed.requests[3].params.empty());
}

// The length 003 covers the byte 4, so it belongs to the value. A reader that searched for the end
// byte would cut the request short.
TEST(RequestReader, KeepsTheByteFourInsideAValue) {
    const Fed fed = FeedInChunks(Call("E", "0" + Long("a\x04z") + "f"), 1);
    ASSERT_EQ(fed.requests.size(), 1u);
    EXPECT_EQ(fed.requests[0].Value(0), QString("a") + QChar(4) + "z");
}

// The reader has to consume a refused request up to its end byte, or the bytes left over would be
// taken for the start of NEXT. NEXT itself keeps within all three limits.
TEST(RequestReader, RefusesAWholeRequestOverALimitAndReadsTheNextOne) {
    RequestReader::Limits limits;
    limits.maxParams = 2;
    limits.maxListEntries = 1;
    limits.maxNameLength = 8;
    const QByteArray three = "0" + Long("a") + "f0" + Long("b") + "f0" + Long("c") + "f";
    const QByteArray twoEntries = "2" + Long("1") + Long("a") + "t" + Long("2") + Long("b") + "f";
    struct Case {
        QByteArray request;
        const char* reason;
    };
    // In the last row, "54f" is the section digit 5 followed by an empty parameter.
    const Case cases[] = {
        {Call("E", three), "more than 2 parameters"},
        {Call("E", twoEntries), "more than 1 entries"},
        {Call("A VERY LONG NAME", "4f"), "longer than 8"},
        {"[ZQR]11302" + Short("0") + Short("") + "54f\x04", "names no procedure"},
    };
    for (const Case& c : cases) {
        const Fed fed = FeedInChunks(c.request + Call("NEXT", "4f"), 3, limits);
        EXPECT_TRUE(fed.reason.contains(c.reason)) << fed.reason.toStdString();
        ASSERT_EQ(fed.requests.size(), 1u) << c.reason;
        EXPECT_EQ(fed.requests[0].name, "NEXT");
    }
}

TEST(RequestReader, BreaksOnBytesThatCannotBeFramed) {
    struct Case {
        QByteArray bytes;
        const char* reason;
    };
    // The rows go wrong at successively later places: the start of the message, its header digits,
    // the section digit, then the parameter type, length and end mark. In "50a12", 5 opens the
    // section, 0 is the literal type and "a12" stands where the length belongs.
    const Case cases[] = {
        {"GET / HTTP/1.1\r\n", "does not begin with [ZQR]"},
        {"[ZQR]12302", "no known message kind"},
        {"[ZQR]11902", "count width"},
        {"[ZQR]11303", "not well formed"},
        {"[ZQR]11302" + Short("0") + Short("E") + "0", "no parameter section"},
        {"[ZQR]11302" + Short("0") + Short("E") + "59", "unknown type"},
        {"[ZQR]11302" + Short("0") + Short("E") + "50a12", "not a decimal number"},
        {"[ZQR]11302" + Short("0") + Short("E") + "50" + Long("x") + "x", "lacks the end"},
        {"[ZQR]11302" + Short("0") + Short("E") + "52" + Long("1") + Long("a") + "x",
         "list in the request"},
    };
    for (const Case& c : cases) {
        const Fed fed = FeedInChunks(c.bytes, 1);
        EXPECT_EQ(fed.last, RequestReader::Status::Broken) << c.reason;
        EXPECT_TRUE(fed.reason.contains(c.reason)) << fed.reason.toStdString();
    }
}

// Each parameter takes 10 bytes, so the twenty of them make 200 and pass the limit of 100. Unlike
// too many parameters, this breaks the stream instead of refusing one request.
TEST(RequestReader, BreaksOnARequestLongerThanTheMessageLimit) {
    RequestReader::Limits limits;
    limits.maxMessageBytes = 100;
    QByteArray params;
    for (int i = 0; i < 20; ++i) {
        params += "0" + Long("value") + "f";
    }
    const Fed fed = FeedInChunks(Call("E", params), 16, limits);
    EXPECT_EQ(fed.last, RequestReader::Status::Broken);
    EXPECT_TRUE(fed.reason.contains("longer than 100 bytes"));
    EXPECT_TRUE(fed.requests.empty());
}

}  // namespace
