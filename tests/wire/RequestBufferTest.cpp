#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "linkor/wire/RequestBuffer.h"

namespace {

constexpr qsizetype Long = 4 * RequestBuffer::AlwaysKeptBytes;

// Composes messages of the given sizes in turn, as calls do; true when the
// last one went into the storage that the first one was composed into (seen
// by its capacity: a new block may well come at the old one's address).
bool LastReusesFirst(const std::vector<qsizetype>& sizes) {
    RequestBuffer buffer;
    qsizetype first = -1;
    qsizetype last = -1;
    for (const qsizetype size : sizes) {
        QByteArray& message = buffer.ForNextMessage();
        message.resize(size);
        last = message.capacity();
        first = first >= 0 ? first : last;
    }
    return last == first;
}

// Runs of messages: each of `count` messages of `size` bytes.
struct Run {
    qsizetype size;
    int count;
};

std::vector<qsizetype> Sizes(std::initializer_list<Run> runs) {
    std::vector<qsizetype> sizes;
    for (const Run& run : runs) {
        sizes.insert(sizes.end(), std::size_t(run.count), run.size);
    }
    return sizes;
}

TEST(RequestBufferTest, KeepsStorageWhileTheCallsNeedIt) {
    constexpr int After = RequestBuffer::ReleaseAfter;
    const struct {
        const char* what;
        std::vector<qsizetype> sizes;
        bool reused;
    } cases[] = {
        {"a long message again", Sizes({{Long, 3}}), true},
        {"a somewhat shorter one", Sizes({{Long, 1}, {Long / 3, 1}, {Long, 1}}), true},
        {"as many short ones as the release count", Sizes({{Long, 1}, {100, After}}), true},
        {"one short one more", Sizes({{Long, 1}, {100, After + 1}}), false},
        {"a long one between short ones starts the count again",
         Sizes({{Long, 1}, {100, After - 1}, {Long, 1}, {100, After - 1}}), true},
        {"short messages only", Sizes({{1000, 1}, {100, 2 * After}}), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LastReusesFirst(c.sizes), c.reused) << c.what;
    }
}

TEST(RequestBufferTest, LetsGoOfWhatNoMessageNeedsAnyMore) {
    RequestBuffer buffer;
    buffer.ForNextMessage().resize(Long);
    for (int i = 0; i < RequestBuffer::ReleaseAfter; ++i) {
        buffer.ForNextMessage().resize(10);
    }
    buffer.ForNextMessage();
    EXPECT_LE(buffer.KeptCapacity(), RequestBuffer::AlwaysKeptBytes);

    buffer.ForNextMessage().resize(Long);
    buffer.Release();
    EXPECT_EQ(buffer.KeptCapacity(), 0);

    // Left uninitialised, so that only address space is taken.
    buffer.ForNextMessage().resize(RequestBuffer::MaxKeptBytes + 1);
    buffer.ForNextMessage();
    EXPECT_EQ(buffer.KeptCapacity(), 0);
}

}  // namespace
