#include "model/QbScoreCalculator.h"

#include "platform/time/WinTime.h"

#include <algorithm>

// The arithmetic runs in 64 bits: a damaged file can hold any time stamp,
// visit count or importance, and none of them may overflow.
int AgeWeightedPoints(std::int32_t t, std::int32_t now, int maximum)
{
    constexpr std::int64_t kHour = 3600;
    constexpr std::int64_t kDay = 86400;
    const std::int64_t age = std::max<std::int64_t>(std::int64_t {now} - t, 0);
    double factor;
    if (age <= kDay) {
        const std::int64_t hours = age / kHour;
        factor = static_cast<double>(24 - hours) / 24.0 * 0.1 + 0.9;
    } else {
        const std::int64_t days = age / kDay;
        if (age <= 7 * kDay)
            factor = static_cast<double>(7 - days) / 6.0 * 0.4 + 0.5;
        else if (age <= 30 * kDay)
            factor = static_cast<double>(30 - days) / 23.0 * 0.3 + 0.2;
        else
            factor = std::max(0.0, 0.2 - static_cast<double>(days - 30) * 0.1);
    }
    return static_cast<int>(maximum * factor);
}

int CQbScoreCalculator::ComputeScore(const CQbObject* node, std::int32_t now) const
{
    const std::int32_t addTime = node->GetAddTime();
    const std::int32_t modifyTime = node->GetModifyTime();
    const bool neverModified = modifyTime == addTime;
    std::int64_t score = AgeWeightedPoints(node->GetVisitTime(), now, 70);
    score += std::min<std::int64_t>(node->GetVisitCount(), 20);
    score += AgeWeightedPoints(node->GetUpdateTime(), now, 10);
    score += AgeWeightedPoints(addTime, now, neverModified ? 40 : 10);
    score += AgeWeightedPoints(modifyTime, now, neverModified ? 10 : 40);
    score += std::min<std::int64_t>(node->GetRank(), 100);
    return static_cast<int>(std::clamp<std::int64_t>(score, 0, 100));
}

void CQbScoreCalculator::UpdateScore(CQbObject* node, std::int32_t now) const
{
    if (!node)
        return;
    // The low 32 bits of the current time, as the nodes keep their times.
    const std::int32_t current = now < 0 ? static_cast<std::int32_t>(Time64()) : now;
    node->SetScore(ComputeScore(node, current));
}

void CQbScoreCalculator::UpdateScores(const CQbObjectVector& nodes, std::int32_t now) const
{
    // One reading of the clock for the whole list.
    const std::int32_t current = now < 0 ? static_cast<std::int32_t>(Time64()) : now;
    for (CQbObject* node : nodes)
        UpdateScore(node, current);
}
