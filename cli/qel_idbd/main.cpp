// qel_idbd: asks whether a date is a business day; exits 1 (it is), 0 (it is not) or with a
// negative result code.
//
//   qel_idbd MM/DD/YYYY
#include <cstdio>

#include "cli/common/front_end.h"
#include "include/qel_api.h"

namespace {

constexpr char kName[] = "QEL_IDBD";

}  // namespace

int main(int argc, char** argv) {
    const qelcli::Words words = qelcli::WordsOf(argc, argv);
    if (words.empty()) {
        qelcli::PrintNotEnoughParameters(kName);
        return qelcli::ExitStatus(RC_NOT_ENOUGH_PARAMETERS);
    }
    // The library cuts the caller's text to the date it sends.
    std::string date = words[0];
    const int32_t rc = QELIsDateBusinessDay(date.data());
    const char* sent = date.c_str();
    if (rc < 0) PrintQELAPIErrMsg(rc);
    else if (rc == 0) std::printf("%s is NOT a business day.\n", sent);
    else std::printf("%s is a business day.\n", sent);
    qelcli::PrintResultLine(kName, rc);
    return qelcli::ExitStatus(rc);
}
