#include "datatools/common/journal_check.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "include/data_file_journal.h"
#include "platform/file_io.h"

namespace qeltools {

bool JournalHoldsUnfinishedChange(const std::string& directory) {
    const std::string base = directory.empty() ? std::string(".") : directory;
    std::ifstream in(base + "/" + DATA_FILE_JOURNAL_NAME, std::ios::binary);
    if (!in) return false;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DataFileJournalHeader header{};
    std::vector<DataFileJournalEntry> entries;
    if (!ParseDataFileJournal(bytes.data(), bytes.size(), &header, &entries)) return false;
    uint64_t device = 0;
    uint64_t inode = 0;
    if (PathIdentity(base + "/QEL.DAT", &device, &inode) != 0) return false;
    return header.device == device && header.inode == inode;
}

}  // namespace qeltools
