// Byte images of version 2 and version 3 data files for the tests.
#include "tests/datatools/fixtures.h"

#include <sys/stat.h>

#include <cstring>

#include "include/data_file_journal.h"

namespace datatools_test {

// Each setter writes into a fixed-size image and returns it, so calls chain. at() throws
// std::out_of_range on an offset past the end, so a wrong offset stops the test; the image never
// grows.
Image& Image::u8(size_t offset, uint8_t v) {
    bytes.at(offset) = v;
    return *this;
}

// The low byte goes first whatever the host's byte order. The cast to unsigned makes the shift
// well defined for negatives: -4 is 0xFFFC and is stored as FC FF.
Image& Image::i16(size_t offset, int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    bytes.at(offset) = static_cast<uint8_t>(u);
    bytes.at(offset + 1) = static_cast<uint8_t>(u >> 8);
    return *this;
}

Image& Image::i32(size_t offset, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (size_t i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<uint8_t>(u >> (8 * i));
    return *this;
}

// Copies the bit pattern, not the value: 3.0f is 0x40400000 and is stored as 00 00 40 40.
Image& Image::f32(size_t offset, float v) {
    uint32_t u = 0;
    std::memcpy(&u, &v, 4);
    return i32(offset, static_cast<int32_t>(u));
}

Image& Image::text(size_t offset, std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) bytes.at(offset + i) = static_cast<uint8_t>(s[i]);
    return *this;
}

Image& Image::raw(size_t offset, const Bytes& b) {
    for (size_t i = 0; i < b.size(); ++i) bytes.at(offset + i) = b[i];
    return *this;
}

void Append(Bytes& file, const Bytes& part) { file.insert(file.end(), part.begin(), part.end()); }

// The lengths are parameters so that a test can put one wrong value into an otherwise good header.
// Bytes 18 and 19 stay 0.
Bytes V2Header(int16_t prefix, int16_t event, int16_t task, int16_t link, int16_t holiday) {
    return Image(20).text(0, "QEL2HDR!").i16(8, prefix).i16(10, event).i16(12, task).i16(14, link).i16(16, holiday).bytes;
}

// The length is written as given and is not checked against the data, so a record can claim more
// or fewer bytes than follow it.
Bytes V2Record(char kind, const Bytes& data, int16_t length) {
    Bytes r = Image(4).u8(0, static_cast<uint8_t>(kind)).i16(2, length).bytes;
    Append(r, data);
    return r;
}

Bytes V2Free(int16_t length, size_t dataBytes) { return V2Record('F', Bytes(dataBytes, ' '), length); }

// resize both pads a short name and cuts a long one, so the name ends at 10 + 32 = 42, where the
// weekday starts.
Bytes Holiday(std::string_view date, std::string_view name, std::string_view weekday) {
    std::string padded(name);
    padded.resize(32, ' ');
    return Image(45).text(0, date).text(10, padded).text(42, weekday).bytes;
}

Bytes V2Event(int32_t id, std::string_view name, int16_t type, std::string_view file, int32_t taskId,
              int32_t low, int32_t high) {
    return Image(292).i32(0, id).text(4, name).i16(18, type).text(20, file).i32(280, taskId).i32(284, low).i32(288, high).bytes;
}

Bytes V2Link(int32_t taskId, int32_t eventId) { return Image(8).i32(0, taskId).i32(4, eventId).bytes; }

Bytes V2TaskBytes(const V2Task& t) {
    Image i(864);
    i.i32(0, t.id).text(4, t.name).text(17, t.program).text(277, t.parameters).text(537, t.workingDirectory);
    i.u8(797, static_cast<uint8_t>(t.runOption)).i32(800, t.maxConcurrent).raw(804, t.calendar);
    for (int k = 0; k < 3; ++k) i.i32(820 + 4 * k, t.earliest[k]);
    for (int k = 0; k < 3; ++k) i.i32(832 + 4 * k, t.latest[k]);
    i.i32(844, t.earliestHour).i32(848, t.earliestMinute).i32(852, t.latestHour).i32(856, t.latestMinute);
    i.u8(860, static_cast<uint8_t>(t.sessionType)).i16(862, t.links);
    return i.bytes;
}

// The file must exist before the call, since its device, inode and size come from stat; otherwise
// the result is empty.
Bytes UnfinishedJournal(const std::string& path, uint64_t inodeDelta) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    DataFileJournalHeader header{};
    std::memcpy(header.magic, DATA_FILE_JOURNAL_MAGIC, sizeof header.magic);
    header.device = static_cast<uint64_t>(st.st_dev);
    header.inode = static_cast<uint64_t>(st.st_ino) + inodeDelta;
    header.sizeBefore = header.sizeAfter = st.st_size;
    // Computed last, from the header with its other fields filled in; a field changed afterwards
    // would leave the checksum stale.
    header.checksum = JournalChecksum(header, nullptr);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&header);
    return Bytes(bytes, bytes + sizeof header);
}

Bytes V3Header() {
    return Image(24).text(0, "QEL").f32(4, 3.0f).i16(8, 8).i16(10, 720).i16(12, 984).i16(14, 12).i16(16, 45)
        .i16(18, 200).i16(20, 836).bytes;
}

// Unlike version 2, the prefix has 8 bytes and a 32-bit length at offset 4.
Bytes V3Record(char kind, const Bytes& data, int32_t length) {
    Bytes r = Image(8).u8(0, static_cast<uint8_t>(kind)).i32(4, length).bytes;
    Append(r, data);
    return r;
}

Bytes V3Record(char kind, const Bytes& data) { return V3Record(kind, data, static_cast<int32_t>(data.size())); }

}  // namespace datatools_test
