// The one place a program configures the library: what it sets is what the
// sign-on, the error route and the hand-over use, and what it leaves unset
// gets its default.
#include <gtest/gtest.h>

#include <stdexcept>

#include "linkor/base/MFunStr.h"
#include "linkor/client/ApplicationErrorHandler.h"
#include "linkor/signon/FederatedTokenSource.h"
#include "linkor/token/HttpsTokenSource.h"
#include "linkor/token/LinkorRuntime.h"
#include "linkor/token/TokenServiceSettings.h"
#include "tests/support/RegistrySandbox.h"
#include "tests/support/ScriptedSignonUserInterface.h"

namespace {

class FixedTokenSource : public FederatedTokenSource {
  public:
    FederatedToken Obtain(std::chrono::milliseconds) override { return {"T", "S", "A", "L"}; }
};

class RuntimeSetup : public testing::Test {
  protected:
    void TearDown() override { Linkor::setup({}); }
    RegistrySandbox registry;
};

TEST_F(RuntimeSetup, WhatTheProgramSetsIsWhatTheLibraryUses) {
    ScriptedSignonUserInterface ui;
    FixedTokenSource source;
    QString handled;
    LinkorSetup setup;
    setup.userInterface = &ui;
    setup.tokenSource = &source;
    setup.errorHandler = [&](const std::exception& error) { handled = error.what(); };
    setup.contextorFactory = [] { return std::unique_ptr<TContextorControl>(); };
    Linkor::setup(setup);

    EXPECT_EQ(&CurrentSignonUserInterface(), &ui);
    EXPECT_EQ(&CurrentFederatedTokenSource(), &source);
    HandleApplicationError(std::runtime_error("pulse failed"));
    EXPECT_EQ(handled, QStringLiteral("pulse failed"));
    EXPECT_EQ(CreateContextorControl(), nullptr);
}

TEST_F(RuntimeSetup, LeftUnsetTheTokenRoadAsksTheServiceTheMachineNames) {
    ScriptedSignonUserInterface ui;
    LinkorSetup withUi;
    withUi.userInterface = &ui;
    Linkor::setup(withUi);
    Linkor::setup({});
    EXPECT_NE(&CurrentSignonUserInterface(), &ui);
    EXPECT_EQ(dynamic_cast<HttpsTokenSource*>(&CurrentFederatedTokenSource()), nullptr)
        << "no service is configured, so the road has no source";

    WriteRegistryString(RegistryRoot::LocalMachine, TokenServiceKey::Service,
                        QStringLiteral("Address"), QStringLiteral("https://127.0.0.1:1/sts"));
    ASSERT_TRUE(TokenServiceConfigured());
    Linkor::setup({});
    EXPECT_NE(dynamic_cast<HttpsTokenSource*>(&CurrentFederatedTokenSource()), nullptr);
}

}  // namespace
