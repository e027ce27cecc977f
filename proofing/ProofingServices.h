#pragma once
// Start-up: fills the hooks through which the code below the proofing aids
// reaches them (apostrophes and elision of the word lists and of editing,
// which languages have a spelling checker).
void InstallProofingServices();
// Only the hooks of automatic hyphenation at line ends (tools that lay out
// documents without the rest of the program).
void InstallHyphenationServices();
