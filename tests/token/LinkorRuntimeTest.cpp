// The one place a program configures the library: what it sets is what the
// sign-on, the error route and the hand-over use, and what it leaves unset
// gets its default.
#include <gtest/gtest.h>

#include <stdexcept>

#include "linkor/base/MFunStr.h"
#include "linkor/client/ApplicationErrorHandler.h"
#include "linkor/signon/FederatedTokenSource.h"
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

TEST_F(RuntimeSetup, LeftUnsetTheDefaultsComeBack) {
    ScriptedSignonUserInterface ui;
    FixedTokenSource source;
    LinkorSetup own;
    own.userInterface = &ui;
    own.tokenSource = &source;
    Linkor::setup(own);
    Linkor::setup({});
    EXPECT_NE(&CurrentSignonUserInterface(), &ui);
    EXPECT_NE(&CurrentFederatedTokenSource(), &source);
    EXPECT_EQ(InstallFederatedTokenSource(nullptr), nullptr) << "the default is in place";
    // The default asks the service the machine names; with none named there
    // is no token, at once.
    ASSERT_FALSE(TokenServiceConfigured());
    EXPECT_TRUE(CurrentFederatedTokenSource().Obtain(std::chrono::seconds(30)).Token.isEmpty());
}

}  // namespace
