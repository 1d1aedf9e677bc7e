// The importance score of a node, 0 to 100: recent visits, updates, additions
// and modifications, the visit count and the importance the user gave.
#pragma once

#include "model/QbObject.h"

#include <cstdint>

// `maximum` weighted by the age of time stamp `t` at `now`: full at age 0,
// 0.9 after a day, 0.5 after a week, 0.2 after thirty days, nothing from day
// 32 on. A time in the future counts as now.
int AgeWeightedPoints(std::int32_t t, std::int32_t now, int maximum);

class CQbScoreCalculator
{
public:
    int ComputeScore(const CQbObject* node, std::int32_t now) const;
    // A negative `now` stands for the current time.
    void UpdateScore(CQbObject* node, std::int32_t now) const;
    // The listed nodes only, not their descendants.
    void UpdateScores(const CQbObjectVector& nodes, std::int32_t now) const;
};
