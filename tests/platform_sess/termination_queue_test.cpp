// The termination queue: first in first out, the stop's empty element, close releases readers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>

#include "platform/termination_queue.h"
#include "tests/support/test_kit.h"

using namespace std::chrono_literals;

TEST(TerminationQueue, EmptyElementWakesTheReaderAndCloseReleasesIt) {
    TerminationQueue queue;
    TerminationElement element;
    EXPECT_EQ(queue.read(element, 20), TQ_TIMEOUT);

    qeltest::Waiters readers;
    auto reader = std::async(std::launch::async, [&] {
        readers.Add();
        TerminationElement got;
        int rc = queue.read(got);
        return std::make_pair(rc, got.length);
    });
    // Waits for the reader to be asleep, so that the write has to wake a blocked read instead of
    // being found by a later one.
    EXPECT_TRUE(readers.WaitUntilAllAsleep(1, 30s));
    queue.writeEmpty();
    ASSERT_EQ(reader.wait_for(30s), std::future_status::ready);
    // The empty element is a successful read of length 0, which tells a wake-up from TQ_CLOSED.
    EXPECT_EQ(reader.get(), std::make_pair(TQ_READ_OK, 0u));

    qeltest::Waiters blockedReaders;
    auto blocked = std::async(std::launch::async, [&] {
        blockedReaders.Add();
        return queue.read(element);
    });
    EXPECT_TRUE(blockedReaders.WaitUntilAllAsleep(1, 30s));
    queue.close();
    ASSERT_EQ(blocked.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(blocked.get(), TQ_CLOSED);
    // A write after close is dropped: the size stays 0 and reads go on returning TQ_CLOSED.
    queue.writeEmpty();
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_EQ(queue.read(element), TQ_CLOSED);
}

// Copies raw bytes over the struct, low byte first as on a little-endian machine: 07 00 is session
// 7, and FF FF is -1 in a signed 16-bit field.
TEST(TerminationQueue, NoticeIsFourBytesReadSigned) {
    // A result code of 65535 in the 16-bit field reads as -1.
    const unsigned char bytes[4] = {0x07, 0x00, 0xFF, 0xFF};
    TerminationNotice notice;
    static_assert(sizeof(bytes) == sizeof(notice));
    std::memcpy(&notice, bytes, sizeof(notice));
    EXPECT_EQ(notice.sessionId, 7);
    EXPECT_EQ(notice.result, -1);
}
