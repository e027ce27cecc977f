// The list operation kinds and the list queries.
#include "operations/ListOperations.h"

#include "operations/ListNumbering.h"

void RegisterListWorkers() { InstallListNumbering(); }
