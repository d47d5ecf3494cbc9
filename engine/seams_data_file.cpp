// Seam for the data file: the handle the start opens, a header write that writes nothing and a
// load that finds nothing to read. Delete this file when engine/data_file.cpp defines gDataFile,
// WriteDataFileHeader and LoadDataFile.
#include "engine/seams.h"

int gDataFile = -1;

int WriteDataFileHeader() {
    return 0;
}

int32_t LoadDataFile() {
    return 0;
}
