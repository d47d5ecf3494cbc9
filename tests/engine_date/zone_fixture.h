// Runs a test once per time zone: UTC and a zone with daylight saving. The date functions must
// give the same answers in both.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

class InEachZone : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        setenv("TZ", GetParam(), 1);
        tzset();
    }
};

#define QEL_IN_EACH_ZONE(Suite)                                                                  \
    INSTANTIATE_TEST_SUITE_P(Zones, Suite, testing::Values("UTC", "America/New_York"),           \
                             [](const testing::TestParamInfo<const char*>& info) {               \
                                 return std::string(info.index == 0 ? "Utc" : "NewYork");        \
                             })
