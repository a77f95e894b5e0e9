// A connect through the event loop that a test gives up while it waits.
#pragma once

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>

#include "linkor/client/TRPCLinkorReply.h"
#include "linkor/client/Trpcl.h"
#include "linkor/wire/ErrorTable.h"
#include "tests/support/TimerTicks.h"

// Made before the connect starts, so that it hears every signal of the
// component.
class GivenUpConnect {
  public:
    explicit GivenUpConnect(TRPCLinkor& component)
        : component_(component),
          connections_(&component, &TRPCLinkor::connectedChanged),
          componentFailures_(&component, &TRPCLinkor::failed) {}

    // Gives up `waiting`: it fails at once, once, as interrupted, and leaves
    // the component neither connecting nor connected, without a socket.
    void Abort(TRPCLinkorReply* waiting) {
        replyFailures_ = std::make_unique<QSignalSpy>(waiting, &TRPCLinkorReply::failed);
        waiting->abort();
        ASSERT_EQ(replyFailures_->count(), 1);
        EXPECT_EQ(replyFailures_->at(0).at(1).toInt(), SocketCode::Interrupted);
        EXPECT_FALSE(component_.IsConnecting());
        EXPECT_FALSE(component_.Connected());
        EXPECT_EQ(component_.Socket(), 0);
        EXPECT_EQ(connections_.count(), 0);
    }

    // Nothing of the given-up connect comes in a later turn of the event
    // loop: no second failure of its reply, none of the component's own.
    void ExpectNothingLater(int limitMs) {
        ASSERT_TRUE(replyFailures_) << "Abort() comes first";
        ASSERT_TRUE(EventLoopTurned(limitMs));
        EXPECT_EQ(replyFailures_->count(), 1);
        EXPECT_EQ(componentFailures_.count(), 0);
        EXPECT_EQ(connections_.count(), 0);
    }

    // How often the component's connection changed since this was made.
    qsizetype ConnectionChanges() const { return connections_.count(); }

  private:
    TRPCLinkor& component_;
    QSignalSpy connections_;
    QSignalSpy componentFailures_;
    std::unique_ptr<QSignalSpy> replyFailures_;
};
