/*
 * Checks the two list splitters used for comma-separated keys. Each piece goes to the next element
 * starting at index 1, leaving element 0 alone, until the count or the array runs out. String
 * pieces keep their spaces, and an empty piece becomes an empty string. Real pieces take their
 * leading number, and text with none gives 0. Empty text or a count below one sets ErrorFlag and
 * shows one dialog titled after the function.
 */
#include <gtest/gtest.h>

#include "config/init_ini.h"
#include "shell/shell_state.h"
#include "test_support.h"

namespace {

// A count of 2 on three pieces drops "c", and a trailing or leading comma yields one empty piece.
TEST(ListSplitting, PiecesGoToElementsFromOne) {
    struct Case {
        const char* text;
        int maximumCount;
        QStringList expected;  // elements 0..5; "-" marks an untouched element
    };
    const Case cases[] = {
        {"a,b,c", 5, {"-", "a", "b", "c", "-", "-"}},
        {"a,b,c", 2, {"-", "a", "b", "-", "-", "-"}},
        {"a,b", 2, {"-", "a", "b", "-", "-", "-"}},
        {"a,", 5, {"-", "a", "", "-", "-", "-"}},
        {",a", 5, {"-", "", "a", "-", "-", "-"}},
        {" a , b ", 5, {"-", " a ", " b ", "-", "-", "-"}},
        {"single", 1, {"-", "single", "-", "-", "-", "-"}},
        {"a,b,c,d,e,f,g", 9, {"-", "a", "b", "c", "d", "e"}},  // the array ends first
    };
    for (const Case& c : cases) {
        ResetProgramState();
        // The "-" marks show which elements were written; element 0 must keep its mark in every
        // case.
        QString array[6] = {"-", "-", "-", "-", "-", "-"};
        InitParseStringToString(c.text, c.maximumCount, array);
        EXPECT_FALSE(Shell.ErrorFlag) << c.text;
        EXPECT_EQ(QStringList(std::begin(array), std::end(array)), c.expected)
            << c.text << " / " << c.maximumCount;
    }
}

TEST(ListSplitting, RealPiecesAreTheirLeadingNumbers) {
    ResetProgramState();
    float array[6] = {-1, -1, -1, -1, -1, -1};
    // " -2" has a leading space and still gives -2, "abc" and the empty piece give 0, and "3e2x"
    // gives 300.
    InitParseStringToReal("1.5, -2,abc,,3e2x", 5, array);
    EXPECT_FALSE(Shell.ErrorFlag);
    const std::vector<float> expected = {-1, 1.5f, -2, 0, 0, 300};
    EXPECT_EQ(std::vector<float>(std::begin(array), std::end(array)), expected);
}

TEST(ListSplitting, EmptyTextAndCountBelowOneAreReported) {
    const struct {
        QString text;
        int count;
        const char* message;
    } cases[] = {{"", 3, "Empty string"}, {"a,b", 0, "Array count is less than one"}};
    for (const auto& c : cases) {
        // ResetProgramState clears ErrorFlag and the shown dialogs before each call, so the second
        // function's single message is counted alone.
        ResetProgramState();
        QString strings[4];
        InitParseStringToString(c.text, c.count, strings);
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(Dialogs().shownMessages.size(), 1);
        EXPECT_EQ(Dialogs().shownMessages[0].text, c.message);
        EXPECT_EQ(Dialogs().shownMessages[0].title, "InitParseStringToString");
        // After the failure, strings[1] is still empty.
        EXPECT_EQ(strings[1], "");

        ResetProgramState();
        float reals[4] = {};
        InitParseStringToReal(c.text, c.count, reals);
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(Dialogs().shownMessages.size(), 1);
        EXPECT_EQ(Dialogs().shownMessages[0].text, c.message);
        EXPECT_EQ(Dialogs().shownMessages[0].title, "InitParseStringToReal");
    }
}

}  // namespace
