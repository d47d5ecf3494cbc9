// QEL.JNL, the rollback journal beside QEL.DAT: before a group of writes that could leave a
// record torn (a rewrite in place of more than one byte, a free, an append) the writer stores
// the bytes each write replaces, with the bytes it puts there, and makes the journal durable;
// only then does it touch QEL.DAT. Once the group is on disk the journal is cleared (its header
// zeroed). The load finds a journal that is still whole (its check sum holds) for this very
// file: when every write of the group is in place the group is kept, else the old bytes go
// back and the file is cut back to its old size, so no record loads half written.
//
// The journal: a 56-byte header, then one entry per write: its 16-byte head, the old bytes
// (none for bytes past the old end of the file), then the new bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

inline constexpr char DATA_FILE_JOURNAL_NAME[] = "QEL.JNL";
inline constexpr char DATA_FILE_JOURNAL_MAGIC[8] = {'Q', 'E', 'L', 'J', 'N', 'L', '1', '\0'};

struct DataFileJournalHeader {
    char magic[8];          // DATA_FILE_JOURNAL_MAGIC; all zero once the group is done
    uint64_t device;        // the data file's device and inode: a journal of another file
    uint64_t inode;         // (a copy put in its place) is not applied to it
    int64_t sizeBefore;     // the data file's size before the group
    int64_t sizeAfter;      // its size once every write of the group is done
    uint32_t entryCount;
    uint32_t bodySize;      // bytes of the entries after the header
    uint32_t checksum;      // CRC-32 of the header (this field zero) and the entries
    uint32_t reserved;      // zero
};
static_assert(sizeof(DataFileJournalHeader) == 56);
static_assert(offsetof(DataFileJournalHeader, magic) == 0);
static_assert(offsetof(DataFileJournalHeader, device) == 8);
static_assert(offsetof(DataFileJournalHeader, inode) == 16);
static_assert(offsetof(DataFileJournalHeader, sizeBefore) == 24);
static_assert(offsetof(DataFileJournalHeader, sizeAfter) == 32);
static_assert(offsetof(DataFileJournalHeader, entryCount) == 40);
static_assert(offsetof(DataFileJournalHeader, bodySize) == 44);
static_assert(offsetof(DataFileJournalHeader, checksum) == 48);
static_assert(offsetof(DataFileJournalHeader, reserved) == 52);

struct DataFileJournalEntryHead {
    int64_t offset;         // file offset of the first byte written
    uint32_t length;        // bytes written
    uint32_t beforeLength;  // old bytes kept: length for bytes inside the old file, else 0
};
static_assert(sizeof(DataFileJournalEntryHead) == 16);
static_assert(offsetof(DataFileJournalEntryHead, offset) == 0);
static_assert(offsetof(DataFileJournalEntryHead, length) == 8);
static_assert(offsetof(DataFileJournalEntryHead, beforeLength) == 12);

// CRC-32 (the polynomial of zip and PNG), continued from crc.
inline uint32_t JournalCrc32(const void* data, size_t size, uint32_t crc = 0) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The check sum of a journal: its header with the check sum field zero, then its entries.
inline uint32_t JournalChecksum(const DataFileJournalHeader& header, const uint8_t* body) {
    DataFileJournalHeader zeroed = header;
    zeroed.checksum = 0;
    const uint32_t crc = JournalCrc32(&zeroed, sizeof zeroed);
    return JournalCrc32(body, header.bodySize, crc);
}

// One write of a journal, pointing into the journal's bytes.
struct DataFileJournalEntry {
    int64_t offset;
    uint32_t length;
    const uint8_t* before;   // nullptr for bytes past the old end of the file
    const uint8_t* after;
};

// Reads a journal's bytes: true when they hold a whole group (magic, sizes and check sum
// agree), with its header and entries; false for a cleared, torn or foreign journal.
inline bool ParseDataFileJournal(const uint8_t* bytes, size_t size, DataFileJournalHeader* header,
                                 std::vector<DataFileJournalEntry>* entries) {
    entries->clear();
    if (size < sizeof(DataFileJournalHeader)) return false;
    std::memcpy(header, bytes, sizeof *header);
    if (std::memcmp(header->magic, DATA_FILE_JOURNAL_MAGIC, sizeof header->magic) != 0) return false;
    if (header->bodySize > size - sizeof(DataFileJournalHeader)) return false;
    if (header->sizeBefore < 0 || header->sizeAfter < 0) return false;
    const uint8_t* body = bytes + sizeof(DataFileJournalHeader);
    if (JournalChecksum(*header, body) != header->checksum) return false;
    size_t at = 0;
    for (uint32_t i = 0; i < header->entryCount; ++i) {
        DataFileJournalEntryHead head{};
        if (header->bodySize - at < sizeof head) return false;
        std::memcpy(&head, body + at, sizeof head);
        at += sizeof head;
        if (head.offset < 0 || (head.beforeLength != 0 && head.beforeLength != head.length)) return false;
        const uint64_t need = static_cast<uint64_t>(head.beforeLength) + head.length;
        if (header->bodySize - at < need) return false;
        DataFileJournalEntry entry{head.offset, head.length, nullptr, nullptr};
        if (head.beforeLength != 0) entry.before = body + at;
        entry.after = body + at + head.beforeLength;
        at += static_cast<size_t>(need);
        entries->push_back(entry);
    }
    return at == header->bodySize;
}
