/*
 * Runs sample openings of svg tags through SvgHead's readers for width, height and view box.
 */
#include "engine/render/SvgHead.h"

#include <gtest/gtest.h>

namespace {

TEST(SvgHead, ReadsLengthsAndViewBoxesAsDrawingToolsWriteThem) {
    struct Case {
        const char* head;
        float width, height;
        bool hasBox;
        float box[4];
    };
    const Case cases[] = {
        {R"(<svg width="600px" height="300" viewBox="0 0 60 30")", 600, 300, true, {0, 0, 60, 30}},
        {R"(<svg viewBox="-5,2.5, 40,20")", 0, 0, true, {-5, 2.5f, 40, 20}},
        {"<svg\n\tviewBox=\"1 2 3 4\"\r\nwidth=\"7\"", 7, 0, true, {1, 2, 3, 4}},
        // A name that merely ends like the one asked for is not it.
        {R"(<svg data-width="9" xviewBox="1 1 1 1")", 0, 0, false, {9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        std::string head = c.head;
        // Must come first: it edits the head in place and the readers below get the result, which
        // matters where tabs and line breaks part the attributes.
        engine::SvgHead::spaceOut(head);
        EXPECT_EQ(engine::SvgHead::length(head, "width"), c.width) << c.head;
        EXPECT_EQ(engine::SvgHead::length(head, "height"), c.height) << c.head;
        // Filled with 9 so that a head without a viewBox shows the array was left untouched.
        float box[4] = {9, 9, 9, 9};
        EXPECT_EQ(engine::SvgHead::viewBox(head, box), c.hasBox) << c.head;
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(box[i], c.box[i]) << c.head << " [" << i << "]";
    }
}

} // namespace
