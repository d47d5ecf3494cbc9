// Running the real qel headless in a workspace of its own: start it, wait until it serves its
// input queue, stop it with the stop request, and read its files.
#pragma once
#include <string>
#include <vector>

#include "tests/support/test_kit.h"

namespace qelstart {

// qel with the given arguments, headless.
qeltest::Program QelProgram(std::vector<std::string> args = {"NOSX"});

// The bytes of a data file's header: this version's, and version 2's (20 bytes, its record
// lengths and nothing else).
std::string CurrentHeaderBytes();
std::string Version2HeaderBytes();

// Waits until the scheduler's request server answers (its input queue exists and a query was
// served), for up to a minute.
bool WaitUntilServing(const qeltest::Workspace& ws);

// Sends the stop request to the scheduler of the workspace: the request's result, or a
// negative code when it could not be sent.
int SendStopRequest(const qeltest::Workspace& ws);

// The lines of a log file without their CR LF and with their time stamp (and its blank) cut.
std::vector<std::string> LogTexts(const std::string& path);

// The time stamps of a log file's lines.
std::vector<std::string> LogStamps(const std::string& path);

// Writes QEL.INI of the workspace through the profile class, as the scheduler would find it.
struct IniValue {
    std::string key;
    std::string text;            // a string value when binary is empty
    std::vector<uint8_t> binary;
};
void WriteIni(const qeltest::Workspace& ws, const std::vector<IniValue>& values);

}  // namespace qelstart
