// The tests' own writers of data-file bytes: little-endian values put at the offsets of the
// record tables, independent of the records the tools are built from.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace datatools_test {

using Bytes = std::vector<uint8_t>;

class Image {
public:
    explicit Image(size_t size) : bytes(size, 0) {}
    Image& u8(size_t offset, uint8_t v);
    Image& i16(size_t offset, int16_t v);
    Image& i32(size_t offset, int32_t v);
    Image& f32(size_t offset, float v);
    // The text's bytes exactly, no terminator added.
    Image& text(size_t offset, std::string_view s);
    Image& raw(size_t offset, const Bytes& b);
    Bytes bytes;
};

void Append(Bytes& file, const Bytes& part);

// Version 2.
Bytes V2Header(int16_t prefix = 4, int16_t event = 292, int16_t task = 864, int16_t link = 8,
               int16_t holiday = 45);
Bytes V2Record(char kind, const Bytes& data, int16_t length = 0);
Bytes V2Free(int16_t length, size_t dataBytes);
// The holiday layout is the same in both versions: the name is padded with blanks.
Bytes Holiday(std::string_view date, std::string_view name, std::string_view weekday);
Bytes V2Event(int32_t id, std::string_view name, int16_t type, std::string_view file, int32_t taskId = 0,
              int32_t low = 0, int32_t high = 0);
Bytes V2Link(int32_t taskId, int32_t eventId);

struct V2Task {
    int32_t id = 1;
    std::string name = "TASK";
    std::string program;
    std::string parameters;
    std::string workingDirectory;
    char runOption = 'R';
    int32_t maxConcurrent = 1;
    Bytes calendar = Bytes(16, 0);
    int32_t earliest[3] = {1, 1, 1995};   // month, day, year
    int32_t latest[3] = {12, 31, 1999};
    int32_t earliestHour = 0, earliestMinute = 0, latestHour = 23, latestMinute = 59;
    char sessionType = '-';
    int16_t links = 0;
};
Bytes V2TaskBytes(const V2Task& t);

// Version 3.
Bytes V3Header();

// The scheduler's journal (QEL.JNL) holding an unfinished group of writes for the file at path
// (by its device and inode); with an inodeDelta other than 0, for some other file.
Bytes UnfinishedJournal(const std::string& path, uint64_t inodeDelta);
Bytes V3Record(char kind, const Bytes& data, int32_t length);
Bytes V3Record(char kind, const Bytes& data);  // with the data's length

}  // namespace datatools_test
