/*
 * Works on settings already parsed: the value of an automation curve at a time, and lists of
 * assignments laid over one another by parameter ID. stagesOver applies overlaid once for each
 * stage, so a stage's own values win over the common ones.
 */
#include "plugin/settings.h"

#include <algorithm>

double automationValueAt(const Automation& automation, double seconds)
{
    const std::vector<AutomationPoint>& points = automation.points;
    // The first point strictly later than seconds, so of several points at one time the last
    // listed counts, and the division below never meets a zero span.
    auto next = std::upper_bound(points.begin(), points.end(), seconds,
                                 [](double t, const AutomationPoint& point) { return t < point.seconds; });
    if (next == points.begin())
        return points.front().normalized;
    if (next == points.end())
        return points.back().normalized;
    const AutomationPoint& from = *(next - 1);
    // With points 0.2 at 0 s and 0.8 at 5 s, 2 s gives a share of 0.4 and a value of 0.44.
    const double share = (seconds - from.seconds) / (next->seconds - from.seconds);
    return from.normalized + (next->normalized - from.normalized) * share;
}

std::vector<Assignment> overlaid(std::vector<Assignment> values, const std::vector<Assignment>& over)
{
    for (const Assignment& a : over) {
        auto same = std::find_if(values.begin(), values.end(), [&](const Assignment& v) { return v.id == a.id; });
        if (same != values.end())
            *same = a;
        else
            values.push_back(a);
    }
    return values;
}

bool names(const std::vector<Assignment>& values, uint32_t id)
{
    return std::any_of(values.begin(), values.end(), [&](const Assignment& v) { return v.id == id; });
}

std::vector<std::vector<Assignment>> stagesOver(const std::vector<Assignment>& values,
                                                const std::vector<std::vector<Assignment>>& stages)
{
    std::vector<std::vector<Assignment>> series;
    for (const std::vector<Assignment>& own : stages)
        series.push_back(overlaid(values, own));
    return series;
}
