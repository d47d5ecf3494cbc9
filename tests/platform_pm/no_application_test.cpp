// Before any application exists (a second instance that ends at once, a program without
// windows): texts are there, and boxes and messages answer at once on standard error.
#include <gtest/gtest.h>

#include "platform/pm/message_box.h"
#include "platform/pm/pm_services.h"
#include "platform/pm/user_message.h"
#include "resources/string_table.h"

TEST(NoApplication, TextsBoxesAndMessagesNeedNoWindow) {
    EXPECT_EQ(QelString(10000), "QEL Already Active.");
    EXPECT_FALSE(HasDisplay());
    EXPECT_FALSE(IsWindowThread());
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowWarningOrErrorBox(true, QelString(10000).c_str(), 0), kBoxOk);
    EXPECT_EQ(ShowWarningOrErrorBox(false, "Exit?", 0x0104), kBoxNo);
    EXPECT_EQ(PostMessageBoxRequest("late", true), kNoSuchWindow);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "QEL Error: QEL Already Active.\nQEL Warning: Exit?\nQEL Error: late\n");
    EXPECT_EQ(RunOnWindowThread([] {}), kNoSuchWindow);
}
