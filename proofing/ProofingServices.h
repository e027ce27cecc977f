#pragma once
// Start-up: fills the hooks through which the code below the proofing aids
// reaches them (apostrophes and elision of the word lists and of editing,
// which languages have a spelling checker).
void InstallProofingServices();
