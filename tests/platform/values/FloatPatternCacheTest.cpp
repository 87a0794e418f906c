// FormatFloat reads each pattern once and keeps it per thread: results must
// stay right when more patterns are used than are kept, when the settings
// change between calls, and when threads format at the same time.

#include "platform/values/FormatSettings.h"
#include "tests/platform/values/PinnedSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct PatternCase
{
    const char* format;
    double value;
    const char* text;   // with the US-like settings
};

// More patterns than one thread keeps, several differing only in a section
// or a quote, so a wrong hit or a stale entry shows.
const PatternCase kPatternCases[] = {
    {"#,##0.00", 1234.5, "1,234.50"},
    {"#,##0.0", 1234.5, "1,234.5"},
    {"#,##0", 1234.5, "1,235"},
    {"0.00", -1234.5, "-1234.50"},
    {"0.00;(0.00)", -1234.5, "(1234.50)"},
    {"0.00;(0.00);zero", 0, "zero"},
    {"0.00;(0.00)", 0, "0.00"},
    {"0.00;;zero", -5, "-5.00"},
    {"0.00;;zero", 0.001, "zero"},
    {"'x'#,##0' y'", 1234, "x1,234 y"},
    {"'x'#,##0' z'", 1234, "x1,234 z"},
    {"\"x\"#,##0\" y\"", 1234, "x1,234 y"},
    {"'a;b' 0.0", 2.25, "a;b 2.3"},
    {"'a;b' 0.0;'neg' 0.0", -2.25, "neg 2.3"},
    {"0.###E+00", 12345, "1.235E+04"},
    {"0.###e-00", 12345, "1.235e04"},
    {"00.00E+00", 0.00012346, "12.35E-05"},
    {"00000", 123, "00123"},
    {"0-0", 1234, "123-4"},
    {"#.##", 0.5, ".5"},
    {"0.00", 1e20, "1E20"},
    {"0 %", 42, "42 %"},
};

void ExpectAllPatterns(const std::vector<int>& order, const TFormatSettings& fs)
{
    for (int i : order) {
        const PatternCase& c = kPatternCases[i];
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value, fs), QString::fromUtf8(c.text))
            << c.format << " " << c.value;
    }
}

} // namespace

TEST(FormatFloatPatternCache, ManyPatternsInAnyOrderKeepTheirOwnResults)
{
    const int count = int(std::size(kPatternCases));
    ASSERT_GT(count, 16) << "the table must outgrow one thread's cache";
    std::vector<int> forward, backward, strided;
    for (int i = 0; i < count; ++i) {
        forward.push_back(i);
        backward.push_back(count - 1 - i);
        strided.push_back((i * 5) % count);
    }
    const TFormatSettings us = UsSettings();
    for (int round = 0; round < 3; ++round) {
        ExpectAllPatterns(forward, us);
        ExpectAllPatterns(backward, us);
        ExpectAllPatterns(strided, us);
    }
    // One pattern over and over, as a band prints it for every record.
    const struct
    {
        double value;
        const char* text;
    } records[] = {{0, "0.00"}, {1000.5, "1,000.50"}, {-99049.5, "-99,049.50"}, {0.125, "0.13"}};
    for (int i = 0; i < 40; ++i) {
        const auto& r = records[i % 4];
        ASSERT_EQ(FormatFloat(QStringLiteral("#,##0.00"), r.value, us), QString::fromUtf8(r.text)) << r.value;
    }
}

TEST(FormatFloatPatternCache, ChangedSeparatorsTakeEffectAtOnce)
{
    const TFormatSettings us = UsSettings();
    const TFormatSettings si = SloveneSettings();
    const QString pattern = QStringLiteral("'1.2,3' #,##0.00;(#,##0.00)");
    // Given settings: the same pattern alternates between the two.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(FormatFloat(pattern, 1234567.891, us), "1.2,3 1,234,567.89");
        EXPECT_EQ(FormatFloat(pattern, 1234567.891, si), "1.2,3 1.234.567,89");
        EXPECT_EQ(FormatFloat(pattern, -1234.5, si), "(1.234,50)");
        EXPECT_EQ(FormatCurr(pattern, Currency::fromScaled(12345675), si), "1.2,3 1.234,57");
    }
    // The process-wide settings, changed between calls.
    FormatSettingsScope scope(us);
    EXPECT_EQ(FormatFloat(pattern, 1234.5), "1.2,3 1,234.50");
    TFormatSettings custom = us;
    custom.DecimalSeparator = u'\'';
    custom.ThousandSeparator = u' ';
    SetFormatSettings(custom);
    EXPECT_EQ(FormatFloat(pattern, 1234.5), "1.2,3 1 234'50");
    SetFormatSettings(si);
    EXPECT_EQ(FormatFloat(pattern, 1234.5), "1.2,3 1.234,50");
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00E+00"), 1234.5), "1,23E+03");
}

TEST(FormatFloatPatternCache, ThreadsFormattingTogetherGetTheirOwnResults)
{
    const int count = int(std::size(kPatternCases));
    const TFormatSettings us = UsSettings();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                for (int i = 0; i < count; ++i) {
                    const PatternCase& c = kPatternCases[(i * (t + 1) + round) % count];
                    if (FormatFloat(QString::fromUtf8(c.format), c.value, us) != QString::fromUtf8(c.text))
                        ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
