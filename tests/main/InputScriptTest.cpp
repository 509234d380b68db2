#include "main/InputScript.h"

#include <gtest/gtest.h>

namespace frostclimb {
namespace {

TEST(InputScriptTest, ReadsEveryEventKindInFrameOrder) {
    std::string error;
    auto events = ParseInputScript("# a play\n120 press START\n\n300 tap\r\n10 back\n400 dialog 1\n", error);
    ASSERT_TRUE(events) << error;
    ASSERT_EQ(events->size(), 4u);
    EXPECT_EQ((*events)[0].kind, ScriptEvent::Kind::Back);
    EXPECT_EQ((*events)[1].name, "START");
    EXPECT_EQ((*events)[2].frame, 300);
    EXPECT_EQ((*events)[3].index, 1);
}

TEST(InputScriptTest, BadLinesAreRefusedWithTheirNumber) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"x tap", "line 1: frame must be a count"},
        {"10", "line 1: missing event"},
        {"1 tap\n10 jump", "line 2: unknown event 'jump'"},
        {"10 press", "line 1: press needs a control name"},
        {"10 dialog -1", "line 1: dialog needs a button index"},
        {"10 tap now", "line 1: unexpected 'now'"},
        {"-5 tap", "line 1: frame must be a count"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseInputScript(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
}  // namespace frostclimb
