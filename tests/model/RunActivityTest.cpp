// What a run's workers were handed outlives their owner until the runs end.
#include "model/RunActivity.h"
#include "support/FakeRun.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(KeepUntilRunsEnd, DropsAtOnceWithoutARunAndOtherwiseWhenTheLastRunHasEnded)
{
    auto kept = std::make_shared<int>(1);
    const std::weak_ptr<int> watch = kept;
    KeepUntilRunsEnd(std::move(kept));
    EXPECT_TRUE(watch.expired()) << "no run can read it";

    CFakeRun first;
    auto second = std::make_unique<CFakeRun>();
    kept = std::make_shared<int>(2);
    const std::weak_ptr<int> held = kept;
    KeepUntilRunsEnd(std::move(kept));
    EXPECT_FALSE(held.expired());
    first.active = false;
    NotifyRunEnded();
    EXPECT_FALSE(held.expired()) << "another run is still active";
    // A driver that goes tells the end as a run that ends does.
    second.reset();
    EXPECT_TRUE(held.expired());
}

} // namespace
