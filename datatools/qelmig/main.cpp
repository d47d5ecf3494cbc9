// QELMIG: migrates the version 2 QEL.DAT of the current directory into QEL.D3T of version 3.
#include "datatools/common/tool_file.h"
#include "datatools/qelmig/migrate.h"

int main() { return qeltools::ExitStatusFor(qelmig::RunMigration(".")); }
