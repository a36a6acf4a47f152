// The simulators' shared models: axis travel, the peak count model and its
// Poisson counts with a fixed seed, and the failure grammar.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "axis_travel.h"
#include "failure_plan.h"
#include "simulated_counts.h"

TEST(AxisTravel, TravelsAtItsSpeedAndStopsOnItsTarget) {
    // Read from the cases below: it starts at 100, moves 20 units a second, and its range is 60 to
    // 260.
    AxisTravel axis(100.0, 20.0, 60.0, 260.0);  // 20 units a second
    EXPECT_FALSE(axis.moving(0.0));
    // The move starts at time 10. 50 units at 20 a second take 2.5 s, so it arrives at 12.5, and
    // at 11 it has gone 20 units to 120.
    ASSERT_TRUE(axis.moveTo(150.0, 10.0));
    struct Case {
        double at, position;
        bool moving;
    };
    for (const Case& c : {Case{10.0, 100.0, true}, Case{11.0, 120.0, true},
                          Case{12.5, 150.0, false}, Case{99.0, 150.0, false}}) {
        EXPECT_DOUBLE_EQ(axis.position(c.at), c.position) << c.at;
        EXPECT_EQ(axis.moving(c.at), c.moving) << c.at;
    }
    EXPECT_DOUBLE_EQ(axis.arrival(), 12.5);
    // back down, stopped half-way: it stays where it was
    ASSERT_TRUE(axis.moveTo(70.0, 20.0));
    EXPECT_DOUBLE_EQ(axis.position(21.0), 130.0);
    axis.stop(21.0);
    EXPECT_FALSE(axis.moving(21.0));
    EXPECT_DOUBLE_EQ(axis.position(30.0), 130.0);
    EXPECT_DOUBLE_EQ(axis.target(), 130.0);
    // a new move starts from where it is, not from its old target
    ASSERT_TRUE(axis.moveTo(140.0, 40.0));
    EXPECT_DOUBLE_EQ(axis.position(40.25), 135.0);
}

TEST(AxisTravel, RefusesTargetsOutsideItsRangeAndNonNumbers) {
    AxisTravel axis(100.0, 10.0, 60.0, 260.0);
    struct Case {
        double target;
        AxisTravel::Reach reach;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both range ends are reachable. A target just outside either end is refused, and NaN counts
    // as below the low end.
    for (const Case& c :
         {Case{60.0, AxisTravel::Reach::Within}, Case{260.0, AxisTravel::Reach::Within},
          Case{59.999, AxisTravel::Reach::BelowLow}, Case{260.001, AxisTravel::Reach::AboveHigh},
          Case{nan, AxisTravel::Reach::BelowLow}}) {
        EXPECT_EQ(axis.reach(c.target), c.reach) << c.target;
        EXPECT_EQ(axis.moveTo(c.target, 1.0), c.reach == AxisTravel::Reach::Within) << c.target;
        // Each case starts again from 100, whether or not its moveTo was taken.
        axis.place(100.0);
    }
    EXPECT_FALSE(axis.moveTo(std::numeric_limits<double>::infinity(), 1.0));
    // The refused infinite target left the axis where it was placed, even at a later time.
    EXPECT_DOUBLE_EQ(axis.position(5.0), 100.0);
}

TEST(PeakCountModel, CountsThePeakOverTheBackground) {
    // Read from the checks below: a peak of 1000 over a background of 10, centred at 134.6, with a
    // width of 0.5.
    const PeakCountModel peak{1000.0, 10.0, 134.6, 0.5};
    EXPECT_DOUBLE_EQ(peak.rateOnPeak(), 1010.0);
    EXPECT_DOUBLE_EQ(peak.rateAt(134.6), 1010.0);
    // one width away: exp(-1/2) of the peak
    EXPECT_NEAR(peak.rateAt(135.1), 10.0 + 1000.0 * std::exp(-0.5), 1e-9);
    EXPECT_NEAR(peak.rateAt(134.1), peak.rateAt(135.1), 1e-9) << "symmetric";
    // 160 is more than 50 widths away, so the peak part has vanished.
    EXPECT_NEAR(peak.rateAt(160.0), 10.0, 1e-9) << "far off the peak only the background";
}

TEST(SimulatedCounts, WithoutNoiseACountIsItsMeanRounded) {
    // Seed 1, with noise off.
    SimulatedCounts counts(1, false);
    const PeakCountModel peak{10000.0, 10.0, 77.5, 0.5};
    // The rate at the centre is 10010 a second, and over 0.1 s that makes a mean of 1001.
    EXPECT_EQ(counts.count(peak, 77.5, 0.1), 1001.0);
    // A mean of 2.5 gives 3, and a negative mean gives 0 rather than a negative count.
    EXPECT_EQ(counts.draw(2.5), 3.0);
    EXPECT_EQ(counts.draw(-4.0), 0.0);
}

TEST(SimulatedCounts, NoiseIsPoissonAndRepeatsWithItsSeed) {
    const double mean = 400.0;
    const int n = 4000;
    // Two generators share a seed, and a third uses another seed, to compare their sequences.
    SimulatedCounts counts(20261213, true), again(20261213, true), other(7, true);
    std::vector<double> draws;
    bool sameAsAgain = true, sameAsOther = true;
    for (int i = 0; i < n; ++i) {
        draws.push_back(counts.draw(mean));
        const double repeated = again.draw(mean);
        sameAsAgain = sameAsAgain && repeated == draws.back();
        sameAsOther = sameAsOther && other.draw(mean) == draws.back();
        // Each draw must be a whole count.
        ASSERT_EQ(draws.back(), std::floor(draws.back())) << "whole counts";
    }
    EXPECT_TRUE(sameAsAgain) << "a seed repeats a run";
    EXPECT_FALSE(sameAsOther) << "another seed does not";
    const double average = std::accumulate(draws.begin(), draws.end(), 0.0) / n;
    double squares = 0;
    for (double d : draws) squares += (d - average) * (d - average);
    // The sample variance, divided by n - 1.
    const double variance = squares / (n - 1);
    // a Poisson count's spread is its mean: the sample mean within 5 standard
    // errors (sqrt(400 / 4000) = 0.32), the variance within 5 of its own
    // (400 * sqrt(2 / 4000) = 8.9)
    EXPECT_NEAR(average, mean, 1.6);
    EXPECT_NEAR(variance, mean, 45.0);
    EXPECT_GT(variance, 100.0) << "noise, not a constant";
}

namespace {

// Builds a FailureRule in the order the cases use: kind, target, value, skip, times.
FailureRule Rule(QString kind, QString target, std::optional<long long> value, int skip,
                 int times) {
    return {std::move(kind), std::move(target), value, skip, times};
}

}  // namespace

TEST(FailureGrammar, ReadsEveryFormOfWhatAndWhen) {
    struct Case {
        QString text;
        FailureRule rule;
    };
    const int always = FailureRule::kAlways;
    // After ':', a single number is how many commands fail. "A+B" lets A commands pass first, then
    // fails B of them. With no ':' it is skip 0 and times 1, and with no '@' the target is empty.
    const Case cases[] = {
        {"silent", Rule("silent", "", {}, 0, 1)},
        {"status@5=129", Rule("status", "5", 129, 0, 1)},
        {"status@spc_posit=-2:3", Rule("status", "spc_posit", -2, 0, 3)},
        {"status@2=-7:always", Rule("status", "2", -7, 0, always)},
        {"silent:10+always", Rule("silent", "", {}, 10, always)},
        {"drop@stg_posit", Rule("drop", "stg_posit", {}, 0, 1)},
        {"garbage@1INQ:2+1", Rule("garbage", "1INQ", {}, 2, 1)},
        {"status=0:0+4", Rule("status", "", 0, 0, 4)},
    };
    for (const Case& c : cases) {
        QString error;
        const std::optional<FailureRule> rule = ParseFailureRule(c.text, error);
        ASSERT_TRUE(rule.has_value()) << c.text.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(*rule, c.rule) << c.text.toStdString();
        // written back, it reads the same
        const std::optional<FailureRule> again = ParseFailureRule(rule->text(), error);
        ASSERT_TRUE(again.has_value()) << rule->text().toStdString();
        EXPECT_EQ(*again, *rule) << rule->text().toStdString();
    }
}

TEST(FailureGrammar, SaysWhatIsWrong) {
    struct Case {
        QString text, says;
    };
    // Each bad text is refused with a message that says what is wrong, and the last case shows
    // that a value too large is refused as not a whole number.
    const Case cases[] = {
        {"", "the kind of failure is one of status, silent, garbage, drop"},
        {"explode", "the kind of failure is one of"},
        {"status@5", "status needs its value, status=N"},
        {"silent=3", "silent takes no value"},
        {"status@5=1.5", "the value after = is a whole number"},
        {"status@5=", "the value after = is a whole number"},
        {"status@=4", "the target after @ is a command's number or name"},
        {"status@a b=4", "the target after @"},
        {"silent:0", "a number from 1 or always"},
        {"silent:never", "a number from 1 or always"},
        {"silent:x+1", "how many commands pass first"},
        {"silent:-1+1", "how many commands pass first"},
        {"silent:1:2", "a number from 1 or always"},
        {"status@5=99999999999", "whole number"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(ParseFailureRule(c.text, error).has_value()) << c.text.toStdString();
        EXPECT_TRUE(error.contains(c.says)) << c.text.toStdString() << ": " << error.toStdString();
        // Every message starts with the rejected text in double quotes.
        EXPECT_TRUE(error.startsWith("\"" + c.text + "\"")) << error.toStdString();
    }
}

TEST(FailurePlan, HitsTheCommandsItsRulesName) {
    FailurePlan plan;
    QString error;
    // It skips one matching command and then hits two, so calls 2 and 3 hit.
    ASSERT_TRUE(plan.add("status@24=130:1+2", error));  // the second and third move of WDS 1
    ASSERT_TRUE(plan.add("silent@SPC_POSIT", error));   // targets compare without case
    std::vector<bool> hits;
    long long value = 0;
    for (int i = 0; i < 5; ++i) {
        // Calls for another command are interleaved, and they leave the rule's own count
        // unchanged, as the expected pattern shows.
        EXPECT_FALSE(plan.hits("status", "25")) << "another command";
        hits.push_back(plan.hits("status", "24", &value));
    }
    EXPECT_EQ(hits, (std::vector<bool>{false, true, true, false, false}));
    // When a rule hits, its value is written through the pointer.
    EXPECT_EQ(value, 130);
    EXPECT_TRUE(plan.hits("silent", "spc_posit"));
    EXPECT_FALSE(plan.hits("silent", "spc_posit")) << "once, by default";
    // Both rules have used up their hits by now.
    EXPECT_TRUE(plan.isEmpty()) << "rules that are done are forgotten";

    // An empty target matches any command: two pass, then every later one hits.
    plan.add(Rule("silent", "", {}, 2, FailureRule::kAlways));
    std::vector<bool> silent;
    for (int i = 0; i < 5; ++i) silent.push_back(plan.hits("silent", QString::number(i)));
    EXPECT_EQ(silent, (std::vector<bool>{false, false, true, true, true}));
    // clear() removes the rules of that kind, even an endless one.
    plan.clear("silent");
    EXPECT_FALSE(plan.hits("silent", "9"));
}
