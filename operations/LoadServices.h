#pragma once
// Connects the document model's RTF load service to the load driver: the
// start-up code calls this once.
void InstallDocumentLoadServices();
