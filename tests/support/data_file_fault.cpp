// The C++ face of the data-file fault (data_file_fault_write.c stands in for write()).
#include "tests/support/data_file_fault.h"

extern "C" void qel_set_data_file_fault(int fault);
extern "C" void qel_set_data_file_fault_after(int fault, int writes);

namespace qeltest {

void SetDataFileFault(DataFileFault fault) { qel_set_data_file_fault(static_cast<int>(fault)); }

void SetDataFileFaultAfter(DataFileFault fault, int writes) {
    qel_set_data_file_fault_after(static_cast<int>(fault), writes);
}

const char* const kDataFileFaultLibrary = QEL_DATA_FILE_FAULT_LIBRARY;

}  // namespace qeltest
