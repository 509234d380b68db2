#include "main/InputScript.h"

#include <gtest/gtest.h>

namespace frostclimb {
namespace {

TEST(InputScriptTest, ReadsEveryEventKindInFrameOrder) {
    std::string error;
    auto events = ParseInputScript(
        "# a play\n120 press START\n\n300 tap\r\n10 back\n400 dialog 1\n500 drag 320 900 320.5 300 20\n", error);
    ASSERT_TRUE(events) << error;
    ASSERT_EQ(events->size(), 5u);
    EXPECT_EQ((*events)[0].kind, ScriptEvent::Kind::Back);
    EXPECT_EQ((*events)[1].name, "START");
    EXPECT_EQ((*events)[2].frame, 300);
    EXPECT_EQ((*events)[3].index, 1);
    const ScriptEvent& drag = (*events)[4];
    EXPECT_EQ(drag.kind, ScriptEvent::Kind::Drag);
    EXPECT_EQ(drag.x1, 320.0f);
    EXPECT_EQ(drag.y1, 900.0f);
    EXPECT_EQ(drag.x2, 320.5f);
    EXPECT_EQ(drag.y2, 300.0f);
    EXPECT_EQ(drag.index, 20);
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
        {"10 drag 1 2 3", "line 1: drag needs X1 Y1 X2 Y2 and a frame count"},
        {"10 drag 1 2 3 4 -1", "line 1: drag needs X1 Y1 X2 Y2 and a frame count"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseInputScript(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
}  // namespace frostclimb
