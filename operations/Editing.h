#pragma once
// The editing workers: insertion (Insertion.h), deletion (Deletion.h),
// typing (Typing.h) and paste (Paste.h), installed in the dispatcher by
// RegisterEditingWorkers.
#include "operations/Deletion.h"
#include "operations/Insertion.h"
#include "operations/Paste.h"
#include "operations/Typing.h"

// Installs the workers of text input, deletion, replacement and paste, and
// the section-break insertion that section editing asks for.
void RegisterEditingWorkers();
