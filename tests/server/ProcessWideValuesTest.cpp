// Values made once for the whole process and then shared by every worker
// thread: the first uses, on many threads at once, must all get the same one.
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "linkor/base/AnsiCodePage.h"
#include "tests/support/RegistrySandbox.h"

namespace {

TEST(ProcessWideValues, TheCodePageIsMadeOnceWhenManyThreadsAskAtOnce) {
    RegistrySandbox sandbox;
    constexpr int Threads = 16;
    constexpr int Rounds = 20;
    for (int round = 0; round < Rounds; ++round) {
        AnsiCodePage::Reload();
        std::vector<const AnsiCodePage*> seen(Threads, nullptr);
        std::latch ready(Threads);
        {
            std::vector<std::jthread> threads;
            for (int i = 0; i < Threads; ++i) {
                threads.emplace_back([&seen, &ready, i] {
                    ready.arrive_and_wait();
                    const AnsiCodePage& page = AnsiCodePage::Active();
                    // Used after the others have come and gone: a page
                    // freed by another thread's first use shows here.
                    seen[static_cast<std::size_t>(i)] =
                        page.Encode(QStringLiteral("A")) == "A" ? &page : nullptr;
                });
            }
        }
        for (int i = 0; i < Threads; ++i) {
            ASSERT_EQ(seen[static_cast<std::size_t>(i)], &AnsiCodePage::Active())
                << "round " << round << ", thread " << i;
        }
    }
}

}  // namespace
