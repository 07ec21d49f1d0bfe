// A hand-built chart for the reading's rule tests: palaces by 五虎遁 from a life branch and a year,
// stars put where a test says (the other stars 1..30 wait in one chosen palace, as many as fit), then the engine's
// own self-transformation and star-index steps and the palace analysis.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "chart/ChartEngine.h"
#include "chart/ChartRules.h"
#include "interpret/ExplainFilter.h"
#include "interpret/PalaceAnalysis.h"
#include "interpret/RuleEngine.h"
#include "interpret/TopicFrame.h"

class ChartFixture {
public:
    // lifeBranch 0 = 亥; yearCycle 0 = 癸亥; spare stars wait in the role parking.
    explicit ChartFixture(int lifeBranch = rules::Yin, int yearCycle = 7, bool male = true, int parking = rules::XiongDi)
        : parking_(parking) {
        e.chart.lunarYearCycle = static_cast<int16_t>(yearCycle);
        e.chart.yearPillar = static_cast<int16_t>(yearCycle);
        e.person.bMale = male ? 1 : 0;
        for (int r = 0; r < 12; ++r) {
            int branch = text::floorMod(lifeBranch - r, 12);
            int stem = chart_rules::StemOnBranch(yearCycle, branch);
            e.chart.palaces[r].cycle = static_cast<int16_t>(chart_rules::CycleOfBranchStem(stem, branch));
        }
        for (int s = 1; s <= 30; ++s) where_[s] = parking;
    }

    ChartFixture& put(int star, int role) {
        where_[star] = role;
        put_.insert(star);
        return *this;
    }
    ChartFixture& body(int role) {
        body_ = role;
        return *this;
    }
    // Casts the chart from the placements; call again after a change.
    ChartFixture& build() {
        for (auto& p : e.chart.palaces) p.starCount = 0;
        // A palace holds at most 19 stars: the stars a test put come first, and spare stars that
        // find the parking palace full are left out of the chart.
        for (int pass = 0; pass < 2; ++pass) {
            for (auto& [star, role] : where_) {
                if (put_.count(star) != (pass == 0 ? 1u : 0u)) continue;
                auto& p = e.chart.palaces[role];
                if (p.starCount >= kMaxStars) {
                    EXPECT_EQ(pass, 1) << "too many stars put in role " << role;
                    continue;
                }
                p.starIds[p.starCount++] = static_cast<uint8_t>(star);
            }
        }
        for (auto& p : e.chart.palaces) std::sort(p.starIds, p.starIds + p.starCount);  // ascending ids, as a cast places them
        e.chart.bodyRole = static_cast<uint8_t>(body_);
        e.chart.bodyCycle = e.chart.palaces[body_].cycle;
        e.chart.bodyPalace = e.chart.palaces[body_];
        for (auto& s : e.stars) s = TStarInfo{};
        e.ComputeSelfTransforms();
        e.BuildStarIndex();
        BuildPalaceAnalysis(e, a);
        return *this;
    }
    RuleContext x() const { return RuleContext(e, a); }

    // The rows of a topic that held, as "id" or "id★" style pairs of id and kind.
    std::vector<FiredRow> fire(const TopicSpec& topic, std::string* paragraph = nullptr) {
        TChartOptions o;
        MExplainFilter f;
        f.SetOptions(&o);
        std::vector<FiredRow> trace;
        RecordingReportPane pane;
        WriteTopic(topic, x(), f, &pane, &trace);
        if (paragraph) *paragraph = pane.text();
        return trace;
    }

    MTeravEx e;
    TNatalAnalysis a;

private:
    static constexpr int kMaxStars = 19;
    std::map<int, int> where_;
    std::set<int> put_;
    int parking_;
    int body_ = 0;
};

// Ids of fired rows, in order.
inline std::vector<std::string> Ids(const std::vector<FiredRow>& rows) {
    std::vector<std::string> out;
    for (auto& r : rows) out.push_back(r.id);
    return out;
}
