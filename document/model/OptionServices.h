#pragma once
// Connects the document model's service hooks to the options record: the
// start-up code calls this once, after the options exist.
void InstallModelOptionServices();
