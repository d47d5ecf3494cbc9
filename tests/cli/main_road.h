// The command file of the main road and what it leaves behind: the front-ends' output, the
// scheduler's log lines and the records of its data file.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "include/data_file_layout.h"
#include "include/fixed_text.h"
#include "include/stored_records.h"

namespace mainroad {

// A job queue; FIRST (at 12:00 in MAINQ) runs dir/first.sh, which writes dir/first.txt; the
// event FIRSTDONE fires when FIRST ends with 0 to 4; SECOND depends on it and runs
// dir/second.sh, which writes dir/second.txt when first.txt is there; a holiday; a file event.
// SECOND is due from 12:00 on: qel_task adds it and then links its event, and a tick between
// the two would start a task due at once before it depends on anything.
inline std::string CommandFile(const std::string& dir) {
    return "set -e\n"
           "qel_jobq A MAINQ /MC:2 /D:main road queue\n"
           "qel_task A FIRST /PN:/bin/sh /P:" + dir + "/first.sh " + dir + "/first.txt"
           " /Q:MAINQ /T1:12:00:00 /T2:12:00:30 /D:writes its file\n"
           "qel_evnt A FIRSTDONE J R FIRST 0 4 FIRST ended well\n"
           "qel_task a SECOND -pn:/bin/sh /P:" + dir + "/second.sh " + dir + "/first.txt " + dir +
           "/second.txt /q:MAINQ /t1:12:00:00 /e1:FIRSTDONE\n"
           "qel_hldy A 12/25/2026 Christmas Day\n"
           "qel_evnt A INFILE F N " + dir + "/in.dat DS R input arrives\n";
}

inline const char kCommandFileOutput[] =
    "JobQ added.\nQEL_JOBQ RC: 0\n"
    "Task added.\nQEL_TASK RC: 0\n"
    "Event added.\nQEL_EVNT RC: 0\n"
    "Task added.\nEvent FIRSTDONE added as a dependency for Task SECOND\nQEL_TASK RC: 0\n"
    "Holiday added.\nQEL_HLDY RC: 0\n"
    "Event added.\nQEL_EVNT RC: 0\n";

// The scheduler's log lines of the definitions.
inline const std::vector<std::string> kDefinitionLogLines = {
    "JobQ added: MAINQ",   "Task added: FIRST",
    "Event added: FIRSTDONE", "Task added: SECOND",
    "Event FIRSTDONE added for Task SECOND", "Holiday added: Christmas Day",
    "Event added: INFILE",
};

// The names of the records the command file defines.
inline const std::vector<std::string> kDefinedNames = {
    "MAINQ", "FIRST", "SECOND", "FIRSTDONE", "INFILE", "Christmas Day"};

// The number of records of each kind in a data file, and the names of its tasks, events, job
// queues and holidays. Reading stops at a record whose length runs past the end.
struct DataFileContents {
    std::map<char, int> counts;
    std::vector<std::string> names;
};

template <typename Stored>
void AddName(const std::string& bytes, size_t at, std::vector<std::string>* names) {
    if (at + sizeof(Stored) > bytes.size()) return;
    Stored record;
    std::memcpy(&record, bytes.data() + at, sizeof record);
    if constexpr (std::is_same_v<Stored, HolidayRecord>) names->emplace_back(PaddedText(record.name));
    else names->emplace_back(FieldText(record.name));
}

inline DataFileContents ReadDataFile(const std::string& bytes) {
    DataFileContents contents;
    for (size_t at = sizeof(DataFileHeader); at + sizeof(DataRecordPrefix) <= bytes.size();) {
        DataRecordPrefix prefix;
        std::memcpy(&prefix, bytes.data() + at, sizeof prefix);
        const size_t data = at + sizeof prefix;
        if (prefix.length < 0 || data + static_cast<size_t>(prefix.length) > bytes.size()) break;
        ++contents.counts[prefix.kind];
        switch (prefix.kind) {
        case RECORD_TASK: AddName<TaskRecord>(bytes, data, &contents.names); break;
        case RECORD_EVENT: AddName<EventRecord>(bytes, data, &contents.names); break;
        case RECORD_JOB_QUEUE: AddName<JobQueueRecord>(bytes, data, &contents.names); break;
        case RECORD_HOLIDAY: AddName<HolidayRecord>(bytes, data, &contents.names); break;
        default: break;
        }
        at = data + static_cast<size_t>(prefix.length);
    }
    return contents;
}

// Checks that a data file holds exactly the records of the command file, by kind and name.
inline void ExpectDefinedRecords(const std::string& dataFileBytes) {
    DataFileContents data = ReadDataFile(dataFileBytes);
    EXPECT_EQ(data.counts[RECORD_JOB_QUEUE], 1);
    EXPECT_EQ(data.counts[RECORD_TASK], 2);
    EXPECT_EQ(data.counts[RECORD_EVENT], 2);
    EXPECT_EQ(data.counts[RECORD_HOLIDAY], 1);
    EXPECT_EQ(data.counts[RECORD_LINK], 1);
    for (const std::string& name : kDefinedNames)
        EXPECT_NE(std::find(data.names.begin(), data.names.end(), name), data.names.end()) << name;
}

}  // namespace mainroad
