// The mouse styles' tables themselves: one gesture per press, none with Alt, the wheel alike.
#include "app/mouse_style.h"

#include <gtest/gtest.h>

TEST(MouseStyleTest, EachPressHasOneGestureAndNoneNeedsAlt) {
    for (const MouseStyle style :
         {MouseStyle::Velorin, MouseStyle::MiddleButton, MouseStyle::RightButton}) {
        const auto rows = mouseBindings(style);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_FALSE(rows[i].modifiers.alt) << static_cast<int>(style);
            for (std::size_t j = i + 1; j < rows.size(); ++j) {
                EXPECT_FALSE(rows[i].button == rows[j].button &&
                             rows[i].modifiers == rows[j].modifiers)
                    << "row " << j << " is never reached in style " << static_cast<int>(style);
            }
            Modifiers withAlt = rows[i].modifiers;
            withAlt.alt = true;
            EXPECT_EQ(gestureFor(style, rows[i].button, withAlt), Gesture::None);
        }
        // Every style picks with the plain left button and opens the menu with the right one.
        EXPECT_EQ(gestureFor(style, platform::MouseButton::Left, {}), Gesture::PickDrag);
        const Gesture right = gestureFor(style, platform::MouseButton::Right, {});
        EXPECT_TRUE(right == Gesture::Menu || right == Gesture::TurnOrMenu);
        EXPECT_EQ(wheelGestureFor(style, {}), WheelGesture::Zoom);
        EXPECT_EQ(wheelGestureFor(style, {true, false}), WheelGesture::MoveU);
        EXPECT_EQ(wheelGestureFor(style, {false, true}), WheelGesture::MoveV);
    }
    // The setting reads back, and anything unknown is the default style.
    for (const MouseStyle style :
         {MouseStyle::Velorin, MouseStyle::MiddleButton, MouseStyle::RightButton}) {
        EXPECT_EQ(mouseStyleFromSetting(mouseStyleSetting(style)), style);
    }
    EXPECT_EQ(mouseStyleFromSetting(-3), MouseStyle::Velorin);
    EXPECT_EQ(mouseStyleFromSetting(17), MouseStyle::Velorin);
}
