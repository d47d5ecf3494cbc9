// What the front-ends put into the records they send: fields, change-flag words, cuts,
// joined words, and the defaults of the library's fillers for everything not given.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "include/fixed_text.h"
#include "include/qel_api.h"
#include "tests/cli/cli_fixture.h"

namespace {

// The record that the first request of a run carried.
class FrontEndRecord : public CliTest {
protected:
    // Runs one front-end command against a freshly started answerer and hands back the first
    // request it sent. The caller gives the number of requests the whole run must make: an add of
    // a task with two events makes three, the add itself and one link for each event. The answerer
    // is started here on each call, so a test that calls this twice first ends the earlier one and
    // removes its record file.
    ApiRequest SendOne(const std::string& program, const std::vector<std::string>& words,
                       size_t requests = 1) {
        StartAnswering();
        qeltest::RunResult run = RunFrontEnd(program, words);
        EXPECT_TRUE(run.exited) << run.startError;
        // EXPECT is used rather than ASSERT because the fatal form needs a function that returns
        // void; a failed run therefore still goes on to the return below.
        EXPECT_EQ(run.exitCode, 0) << run.out;
        std::vector<ReceivedRequest> received = Received();
        EXPECT_EQ(received.size(), requests) << run.out;
        // With nothing received, a value-initialized block is returned instead of indexing an
        // empty vector, so the caller's own checks still run and report.
        return received.empty() ? ApiRequest{} : received[0].block;
    }
};

// Turns a record's change words into the ascending list of indexes that are not zero, so a failed
// check prints which options were marked. The count must not go past the words the record holds.
std::vector<int> SetWords(const int32_t* words, int count) {
    std::vector<int> set;
    for (int k = 0; k < count; ++k)
        if (words[k] != 0) set.push_back(k);
    return set;
}

// Both the values and the change words are checked for one command with nearly every option. The
// 16-character name comes back cut to 12, "12/30/2026extra" to the 10 characters of a date, and
// "--all", which is no option, is joined to the /P: text with a blank.
TEST_F(FrontEndRecord, TaskAddFillsEveryOptionAndItsChangeWord) {
    ApiRequest block = SendOne("qel_task", {
        "A", "NIGHTLYBACKUPRUN", "/PN:/usr/bin/backup", "/P:-v", "--all", "/W:/tmp", "/SR:S",
        "/MC:3", "/OQ:7", "/D1:01/02/2026", "/D2:12/30/2026extra", "/T1:08:00:00",
        "/T2:18:00:00", "/S:VIO", "/Q:NIGHT", "/QP:+15", "/MO:JANFEB", "/DW:DRRRRRD",
        "/DM:" + std::string(31, 'N'), "/SD:RDDDD", "/I", "/C", "/B", "/E3:EV3",
        "/e1:EV1"}, 3);
    EXPECT_EQ(block.requestCode, REQ_ADD_TASK);
    // The length is written as a plain number, not as a sizeof, so a change in the size of the
    // record sent is noticed here.
    EXPECT_EQ(block.dataLength, 1240);
    const TaskData& t = block.data.task;
    EXPECT_EQ(FieldText(t.name), "NIGHTLYBACKU");
    EXPECT_EQ(FieldText(t.description), "Created by QEL_TASK");
    EXPECT_EQ(FieldText(t.program), "/usr/bin/backup");
    EXPECT_EQ(FieldText(t.parameters), "-v --all");
    EXPECT_EQ(FieldText(t.workingDirectory), "/tmp");
    EXPECT_EQ(t.runOption, 'S');
    EXPECT_EQ(t.maxConcurrentRuns, 3);
    EXPECT_EQ(t.oqValue, 7);
    EXPECT_EQ(FieldText(t.earliestDate), "01/02/2026");
    EXPECT_EQ(FieldText(t.latestDate), "12/30/2026");
    EXPECT_EQ(FieldText(t.earliestTime), "08:00:00");
    EXPECT_EQ(FieldText(t.latestTime), "18:00:00");
    EXPECT_EQ(t.sessionType, SESSION_WINDOW);
    EXPECT_EQ(FieldText(t.jobQueueName), "NIGHT");
    EXPECT_EQ(t.priority, 15);
    EXPECT_EQ(FieldText(t.calendar.months), "JANFEB");
    EXPECT_EQ(FieldText(t.calendar.weekdayCodes), "DRRRRRD");
    EXPECT_EQ(FieldText(t.calendar.monthDayCodes), std::string(31, 'N'));
    EXPECT_EQ(FieldText(t.calendar.specialDayCodes), "RDDDD");
    EXPECT_EQ(t.independentSession, 1);
    EXPECT_EQ(t.commandFile, 1);
    EXPECT_EQ(t.background, 1);
    // The digit of the option picks the slot, not the order on the command line: /E3: stands
    // before /e1:, yet EV1 is in slot 0, EV3 in slot 2, and slot 1 stays empty.
    EXPECT_EQ(FieldText(t.eventNames[0]), "EV1");
    EXPECT_EQ(FieldText(t.eventNames[1]), "");
    EXPECT_EQ(FieldText(t.eventNames[2]), "EV3");
    // Every option but /D: set its word; the default description sets none.
    std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17,
                                 18, 19, 20, 21, 23};
    // The flags are read as 26 consecutive 32-bit words starting at changeFlags, so an index here
    // is a position in that layout; moving or inserting a flag shifts the numbers. Words 13, 22,
    // 24 and 25 must stay zero.
    EXPECT_EQ(SetWords(reinterpret_cast<const int32_t*>(&t.changeFlags), 26), expected);
}

// A modify record is filled with defaults too, so its values alone do not tell what the user asked
// to change. Only the change words do: the queue name reads "Default" here, but its word is not
// set, while /mc:, /S: and /qp: set words 4, 10 and 12.
TEST_F(FrontEndRecord, TaskModifySendsTheDefaultsAndOnlyTheGivenWords) {
    ApiRequest block =
        SendOne("qel_task", {"M", "NIGHTLY", "/mc:5", "/S:DEFAULT", "/qp:007"});
    EXPECT_EQ(block.requestCode, REQ_MODIFY_TASK);
    const TaskData& t = block.data.task;
    EXPECT_EQ(t.maxConcurrentRuns, 5);
    EXPECT_EQ(t.sessionType, SESSION_DEFAULT);
    EXPECT_EQ(t.priority, 7);
    EXPECT_EQ(FieldText(t.description), "");  // no default description on a modify
    EXPECT_EQ(FieldText(t.jobQueueName), "Default");
    EXPECT_EQ(FieldText(t.earliestDate), "01/01/1993");
    EXPECT_EQ(FieldText(t.latestTime), "23:59:59");
    EXPECT_EQ(t.runOption, RUN_RECURRING);
    EXPECT_EQ(FieldText(t.calendar.months), "ALL");
    EXPECT_EQ(SetWords(reinterpret_cast<const int32_t*>(&t.changeFlags), 26),
              (std::vector<int>{4, 10, 12}));
}

// The words of /P: and /D: run to the next option of the program: absolute paths and words
// starting with "-" are text, and an empty value starts the text with a blank.
TEST_F(FrontEndRecord, TaskWordsOfParametersAndDescription) {
    // A null parameters pointer stands for the expected text of the overlong row, which is built
    // in the loop because it is too long to spell out in the table.
    struct Row {
        std::vector<std::string> words;
        const char* parameters;
        const char* description;
    };
    // The rows fix where a text ends. In "-x -C /bin/sh /C" the word "-C" is text but "/C" ends
    // it; likewise "-d:c" after "-P:a" stays text, while "/d:c" starts the description. An empty
    // word in the middle still adds its blank, so "a", "", "b" gives two blanks between the
    // letters.
    const Row rows[] = {
        {{"/P:/etc/a", "/tmp/b"}, "/etc/a /tmp/b", "Created by QEL_TASK"},
        {{"/D:nightly", "backup", "run", "/Q:Default"}, "", "nightly backup run"},
        {{"/D:", "nightly", "backup", "run"}, "", " nightly backup run"},
        {{"/P:-x", "-C", "/bin/sh", "/C", "/D:a", "-b", "/dev/null", "/B"}, "-x -C /bin/sh",
         "a -b /dev/null"},
        {{"-P:a", "b", "-d:c", "d"}, "a b -d:c d", "Created by QEL_TASK"},
        {{"-P:a", "b", "/d:c", "d"}, "a b", "c d"},
        {{"/P:a", "", "b"}, "a  b", "Created by QEL_TASK"},
        // Absolute paths stay text where they begin like an option: a second "/" or an
        // entry of the root directory.
        {{"/P:--dir", "/dev", "/proc", "/sys", "/bin", "/srv/backup", "/D101/01/2027"},
         "--dir /dev /proc /sys /bin /srv/backup /D101/01/2027", "Created by QEL_TASK"},
        {{"/P:" + std::string(300, 'p')}, nullptr, "Created by QEL_TASK"},
    };
    for (const Row& row : rows) {
        // SendOne starts an answerer in each round, so the one of the round before is ended and
        // its record file removed first; otherwise old requests could be counted or taken for this
        // row's. In the first round there is nothing to remove, and the result of the removal is
        // ignored.
        ws_.KillAll();
        std::vector<std::string> words = {"A", "T1", "/PN:/bin/true"};
        words.insert(words.end(), row.words.begin(), row.words.end());
        std::remove(recordPath_.c_str());
        ApiRequest block = SendOne("qel_task", words);
        const TaskData& t = block.data.task;
        // 300 characters are given and 259 arrive: text that is too long is cut, not refused,
        // since SendOne also expects exit code 0.
        const std::string parameters =
            row.parameters != nullptr ? row.parameters : std::string(259, 'p');
        // Three fixed words come first, so words[3] is the first word of the row and names it in a
        // failure.
        EXPECT_EQ(FieldText(t.parameters), parameters) << words[3];
        EXPECT_EQ(FieldText(t.description), row.description) << words[3];
    }
}

// The run is made directly, not through SendOne, because the second and third requests matter
// here. Links go out by slot number: /E5: is given first, but the link of /E2: is sent first. The
// messages show the names as cut to 12 characters, the same as in the records.
TEST_F(FrontEndRecord, TaskLinksNameTheCutTaskAndEachEvent) {
    StartAnswering();
    qeltest::RunResult run = RunFrontEnd(
        "qel_task", {"A", "ABCDEFGHIJKLMNO", "/PN:/bin/true", "/E5:EV5", "/E2:EVENTNAMETOOLONG"});
    EXPECT_EQ(run.out,
              "Task added.\nEvent EVENTNAMETOO added as a dependency for Task ABCDEFGHIJKL\n"
              "Event EV5 added as a dependency for Task ABCDEFGHIJKL\nQEL_TASK RC: 0\n");
    std::vector<ReceivedRequest> received = Received();
    // Fatal, because the lines below index the second and third request.
    ASSERT_EQ(received.size(), 3u);
    const TaskEventLinkData& first = received[1].block.data.link;
    const TaskEventLinkData& second = received[2].block.data.link;
    EXPECT_EQ(FieldText(first.taskName), "ABCDEFGHIJKL");
    EXPECT_EQ(FieldText(first.eventName), "EVENTNAMETOO");
    EXPECT_EQ(FieldText(second.taskName), "ABCDEFGHIJKL");
    EXPECT_EQ(FieldText(second.eventName), "EV5");
}

// A removal carries just the name as zero-terminated text, not a whole task record, so it is
// compared as a C string.
TEST_F(FrontEndRecord, TaskDeleteSendsTheFirstTwelveCharacters) {
    ApiRequest block = SendOne("qel_task", {"D", "ABCDEFGHIJKLMNO"});
    EXPECT_EQ(block.requestCode, REQ_REMOVE_TASK);
    EXPECT_STREQ(block.data.text, "ABCDEFGHIJKL");
}

// The description "night queue" ends at "/d1:", which must be read as the date option and not as
// another /D:. Twelve options are given and twelve words are set; word 3 stays zero because /B is
// not given, and word 0 is set by none of these options.
TEST_F(FrontEndRecord, JobQueueAddFillsItsOptions) {
    ApiRequest block = SendOne("qel_jobq", {
        "A", "NIGHT", "/MC:2", "/PC:I", "/PD:-5", "/D:night", "queue", "/d1:01/01/2026",
        "/D2:12/31/2026", "/t1:20:00:00", "/T2:23:00:00", "/MO:DEC", "/DW:RDDDDDR",
        "/DM:" + std::string(31, 'H'), "/SD:NDDDD"});
    EXPECT_EQ(block.requestCode, REQ_ADD_JOB_QUEUE);
    EXPECT_EQ(block.dataLength, 312);
    const JobQueueData& q = block.data.jobQueue;
    EXPECT_EQ(FieldText(q.name), "NIGHT");
    EXPECT_EQ(FieldText(q.description), "night queue");
    EXPECT_EQ(q.maxRunningTasks, 2);
    EXPECT_EQ(q.priorityClass, 'I');
    EXPECT_EQ(q.priorityDelta, -5);
    EXPECT_EQ(q.blocked, 0);
    EXPECT_EQ(FieldText(q.earliestDate), "01/01/2026");
    EXPECT_EQ(FieldText(q.latestDate), "12/31/2026");
    EXPECT_EQ(FieldText(q.earliestTime), "20:00:00");
    EXPECT_EQ(FieldText(q.latestTime), "23:00:00");
    EXPECT_EQ(FieldText(q.calendar.months), "DEC");
    EXPECT_EQ(FieldText(q.calendar.weekdayCodes), "RDDDDDR");
    EXPECT_EQ(FieldText(q.calendar.monthDayCodes), std::string(31, 'H'));
    EXPECT_EQ(FieldText(q.calendar.specialDayCodes), "NDDDD");
    EXPECT_EQ(SetWords(reinterpret_cast<const int32_t*>(&q.changeFlags), 14),
              (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

// The description put in by the front-end does not count as a change: /B alone sets word 3, and
// the other values are defaults.
TEST_F(FrontEndRecord, JobQueueAddWithoutDescriptionIsCreatedByTheFrontEnd) {
    ApiRequest block = SendOne("qel_jobq", {"a", "NIGHT", "/B"});
    const JobQueueData& q = block.data.jobQueue;
    EXPECT_EQ(FieldText(q.description), "Created by QEL_JOBQ");
    EXPECT_EQ(q.blocked, 1);
    EXPECT_EQ(q.maxRunningTasks, 99);
    EXPECT_EQ(q.priorityClass, PRIORITY_REGULAR);
    EXPECT_EQ(SetWords(reinterpret_cast<const int32_t*>(&q.changeFlags), 14), (std::vector<int>{3}));
}

// A modify gets no description of its own making, so the field stays empty. The delete is given /B
// as well; it is accepted, and the text sent is still only the name, cut to 12 characters.
TEST_F(FrontEndRecord, JobQueueModifyAndDelete) {
    ApiRequest modify = SendOne("qel_jobq", {"M", "NIGHT", "/pc:C"});
    EXPECT_EQ(modify.requestCode, REQ_MODIFY_JOB_QUEUE);
    EXPECT_EQ(modify.data.jobQueue.priorityClass, PRIORITY_TIME_CRITICAL);
    EXPECT_EQ(FieldText(modify.data.jobQueue.description), "");
    ws_.KillAll();
    std::remove(recordPath_.c_str());
    ApiRequest remove = SendOne("qel_jobq", {"D", "NIGHTQUEUELONG", "/B"});
    EXPECT_EQ(remove.requestCode, REQ_REMOVE_JOB_QUEUE);
    EXPECT_STREQ(remove.data.text, "NIGHTQUEUELO");
}

TEST_F(FrontEndRecord, EventOfEachType) {
    struct Row {
        std::vector<std::string> words;
        // The lambdas of the table capture nothing, which is what lets them convert to this plain
        // function pointer; a check can use only the record passed to it.
        void (*check)(const EventData&);
    };
    const Row rows[] = {
        {{"A", "BACKUPDONE", "J", "R", "BACKUP", "0", "4", "Backup", "ended", "well"},
         [](const EventData& e) {
             EXPECT_EQ(e.typeLetter, 'J');
             EXPECT_EQ(FieldText(e.name), "BACKUPDONE");
             // The reset letter becomes a number: R or r gives 1, N gives 0.
             EXPECT_EQ(e.resetOnRun, 1);
             EXPECT_EQ(FieldText(e.parameters.job.taskName), "BACKUP");
             EXPECT_EQ(e.parameters.job.lowReturnCode, 0);
             EXPECT_EQ(e.parameters.job.highReturnCode, 4);
             EXPECT_EQ(FieldText(e.description), "Backup ended well");
         }},
        {{"A", "HOURLY", "P", "r", "01/01/1996", "08:00:00", "1", "h"},
         [](const EventData& e) {
             EXPECT_EQ(e.typeLetter, 'P');
             EXPECT_EQ(e.resetOnRun, 1);
             EXPECT_EQ(FieldText(e.parameters.periodic.baseDate), "01/01/1996");
             EXPECT_EQ(FieldText(e.parameters.periodic.baseTime), "08:00:00");
             EXPECT_EQ(e.parameters.periodic.periodCount, 1);
             // The unit is typed as "h" and sent in upper case.
             EXPECT_EQ(e.parameters.periodic.periodUnit, 'H');
             EXPECT_EQ(FieldText(e.description), "");
         }},
        {{"A", "CHG", "F", "N", "/data/in.dat", "dtsrhya", "rwbN", "new", "input"},
         [](const EventData& e) {
             EXPECT_EQ(e.typeLetter, 'F');
             EXPECT_EQ(e.resetOnRun, 0);
             EXPECT_EQ(FieldText(e.parameters.file.fileSpec), "/data/in.dat");
             // Seven letters are given and the seven low bits are set, one for each letter: 0x7F
             // is 127.
             EXPECT_EQ(e.parameters.file.changeCriteria, 0x7F);
             // The N after r, w and b leaves only OPEN_FOR_NONE; the letters before it do not add
             // to it.
             EXPECT_EQ(e.parameters.file.availability, OPEN_FOR_NONE);
             EXPECT_EQ(FieldText(e.description), "new input");
         }},
        {{"A", "GONE", "M", "N", "/data/lock"},
         [](const EventData& e) {
             EXPECT_EQ(e.typeLetter, 'M');
             EXPECT_EQ(FieldText(e.parameters.file.fileSpec), "/data/lock");
         }},
        {{"a", "SIG", "S", "n", "by", "hand"},
         [](const EventData& e) {
             EXPECT_EQ(e.typeLetter, 'S');
             EXPECT_EQ(FieldText(e.description), "by hand");
             const EventParameters zero{};
             // This type takes no parameters, so the whole parameter block is compared byte by
             // byte with a zeroed one and a leftover in any member shows.
             EXPECT_EQ(std::memcmp(&e.parameters, &zero, sizeof zero), 0);
         }},
    };
    for (const Row& row : rows) {
        ws_.KillAll();
        std::remove(recordPath_.c_str());
        ApiRequest block = SendOne("qel_evnt", row.words);
        EXPECT_EQ(block.requestCode, REQ_ADD_EVENT);
        // The length is the same for every event type, however few parameters the type uses.
        EXPECT_EQ(block.dataLength, 384);
        row.check(block.data.event);
    }
}

// The scheduler reads a path against its own directory: the front-ends send a relative
// program, working directory or watched file made absolute against the caller's directory.
TEST_F(FrontEndRecord, RelativePathsAreSentAbsoluteAgainstTheCallersDirectory) {
    char real[PATH_MAX];
    // realpath resolves symbolic links in the workspace path, as the system does when it reports a
    // process's current directory. Without it, a workspace reached through a link would give
    // another prefix than the one expected below.
    ASSERT_NE(::realpath(ws_.dir().c_str(), real), nullptr);
    const std::string here = real;
    struct Row {
        std::string program;
        std::vector<std::string> words;
        std::string (*field)(const ApiRequest&);
        std::string sent;
    };
    auto taskProgram = [](const ApiRequest& b) { return std::string(FieldText(b.data.task.program)); };
    auto taskDirectory = [](const ApiRequest& b) { return std::string(FieldText(b.data.task.workingDirectory)); };
    auto eventFile = [](const ApiRequest& b) { return std::string(FieldText(b.data.event.parameters.file.fileSpec)); };
    // A "." step is dropped, but ".." is kept, as in "/../up.sh", since taking it out of the text
    // could name another place when a directory is a link. A trailing slash and a wildcard
    // survive, an absolute path is untouched, and an empty /W: stays empty rather than becoming
    // the caller's directory.
    const Row rows[] = {
        {"qel_task", {"A", "T1", "/PN:job.sh"}, taskProgram, here + "/job.sh"},
        {"qel_task", {"A", "T1", "/PN:./sub/./job.sh"}, taskProgram, here + "/sub/job.sh"},
        {"qel_task", {"M", "T1", "/PN:../up.sh"}, taskProgram, here + "/../up.sh"},
        {"qel_task", {"A", "T1", "/PN:/bin/true", "/W:."}, taskDirectory, here},
        {"qel_task", {"M", "T1", "/W:out/"}, taskDirectory, here + "/out/"},
        {"qel_task", {"M", "T1", "/W:"}, taskDirectory, ""},
        {"qel_task", {"M", "T1", "/W:/srv/work"}, taskDirectory, "/srv/work"},
        {"qel_evnt", {"A", "IN", "F", "R", "in/*.csv", "DTS", "N"}, eventFile, here + "/in/*.csv"},
        {"qel_evnt", {"A", "GONE", "M", "N", "batch.lock"}, eventFile, here + "/batch.lock"},
    };
    for (const Row& row : rows) {
        ws_.KillAll();
        std::remove(recordPath_.c_str());
        const ApiRequest block = SendOne(row.program, row.words);
        // The third word names a failed row: the path option for a task, the type letter for an
        // event.
        EXPECT_EQ(row.field(block), row.sent) << row.words[2];
    }
}

TEST_F(FrontEndRecord, HolidayAddJoinsTheNameAndCutsTheDate) {
    ApiRequest block = SendOne("qel_hldy", {"A", "12/25/1996x", "Christmas", "Day"});
    EXPECT_EQ(block.requestCode, REQ_ADD_HOLIDAY);
    EXPECT_EQ(FieldText(block.data.holiday.date), "12/25/1996");
    EXPECT_EQ(FieldText(block.data.holiday.name), "Christmas Day");
}

TEST_F(FrontEndRecord, SignalKindsAndNames) {
    ApiRequest task = SendOne("qel_sgnl", {"t", "NIGHTLY"});
    EXPECT_EQ(task.requestCode, REQ_SIGNAL);
    EXPECT_EQ(task.data.signal.kind, SIGNAL_TASK);
    EXPECT_EQ(FieldText(task.data.signal.firstName), "NIGHTLY");
    // A signal for a task alone fills the unused second name with twelve blanks, not with an empty
    // string.
    EXPECT_EQ(FieldText(task.data.signal.secondName), "            ");
    ws_.KillAll();
    std::remove(recordPath_.c_str());
    ApiRequest both = SendOne("qel_sgnl", {"B", "NIGHTLY", "DONE"});
    EXPECT_EQ(both.data.signal.kind, SIGNAL_TASK_EVENT);
    EXPECT_EQ(FieldText(both.data.signal.firstName), "NIGHTLY");
    EXPECT_EQ(FieldText(both.data.signal.secondName), "DONE");
    ws_.KillAll();
    std::remove(recordPath_.c_str());
    ApiRequest event = SendOne("qel_sgnl", {"e", "DONE"});
    EXPECT_EQ(event.data.signal.kind, SIGNAL_EVENT);
    // A signal for an event alone puts the event's name in the first field; the second is for the
    // event only when a task is named too.
    EXPECT_EQ(FieldText(event.data.signal.firstName), "DONE");
}

// Thirty words of ten characters: the first ten make 109 characters, the eleventh would make
// 120, so it and every word after it are dropped.
TEST_F(FrontEndRecord, LogTextStopsAtTheWordThatMakesItTooLong) {
    std::vector<std::string> words;
    // The first letter changes from word to word, so a word lost or out of order among the first
    // ten would show in the comparison.
    for (int i = 0; i < 30; ++i) words.push_back(std::string(9, 'a' + i % 26) + "x");
    ApiRequest block = SendOne("qeltolog", words);
    EXPECT_EQ(block.requestCode, REQ_ADD_TO_LOG);
    std::string expected = words[0];
    for (int i = 1; i < 10; ++i) expected += " " + words[i];
    EXPECT_EQ(expected.size(), 109u);
    EXPECT_STREQ(block.data.text, expected.c_str());
    // The length counts the characters only, without the terminating zero.
    EXPECT_EQ(block.dataLength, 109);
}

TEST_F(FrontEndRecord, LinkFlushBlockAndBusinessDayRecords) {
    ApiRequest link = SendOne("qel_link", {"A", "T1", "EV1"});
    EXPECT_EQ(FieldText(link.data.link.taskName), "T1");
    EXPECT_EQ(FieldText(link.data.link.eventName), "EV1");
    ws_.KillAll();
    std::remove(recordPath_.c_str());
    ApiRequest flush = SendOne("qel_flsh", {"NIGHT", "T1"});
    EXPECT_EQ(FieldText(flush.data.flush.jobQueueName), "NIGHT");
    EXPECT_EQ(FieldText(flush.data.flush.taskName), "T1");
    ws_.KillAll();
    std::remove(recordPath_.c_str());
    ApiRequest block = SendOne("qel_blkq", {"u", "NIGHT"});
    EXPECT_EQ(FieldText(block.data.block.jobQueueName), "NIGHT");
    // The action letter is sent as it was typed, in lower case, unlike the unit of a periodic
    // event.
    EXPECT_EQ(block.data.block.action, 'u');
    ws_.KillAll();
    std::remove(recordPath_.c_str());
    ApiRequest day = SendOne("qel_idbd", {"12/25/1996extra"});
    EXPECT_EQ(day.dataLength, 15);
    // Eleven bytes are compared, the ten of the date and the zero after them, which proves that
    // "extra" was cut off. The explicit length keeps that zero in the expected string.
    EXPECT_EQ(std::string(day.data.text, 11), std::string("12/25/1996\0", 11));
}

}  // namespace
