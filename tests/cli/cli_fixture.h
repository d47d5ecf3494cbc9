// What the front-end tests share: the library's fake request server answering with chosen
// results, and the front-ends run to their end in the same workspace.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/api/api_fixture.h"

class CliTest : public ApiTest {
protected:
    // Starts the fake server; it answers the first requests with these results in turn and
    // every later one with 0.
    void StartAnswering(const std::vector<int32_t>& answers = {});

    // Runs a front-end of build/bin with these words to its end.
    qeltest::RunResult RunFrontEnd(const std::string& program,
                                   const std::vector<std::string>& words);
};

// The request codes of the requests, in order.
std::vector<uint16_t> CodesOf(const std::vector<ReceivedRequest>& requests);

// The syntax texts of the task and job-queue front-ends.
extern const char kTaskSyntax[];
extern const char kJobQueueSyntax[];
