#include "checker/Checker.h"

void KeepAbandonedRun(std::shared_ptr<void> run)
{
    // Never destroyed, not even at exit, when the kept threads may still run.
    static auto* runs = new std::vector<std::shared_ptr<void>>;
    runs->push_back(std::move(run));
}
