#pragma once
// The corpus of outside documents lives in the shared folder beside the
// project (testsupport::SharedDir()); a clone without it still runs every
// test that does not read it.
#include <filesystem>

#include <gtest/gtest.h>

// Skips the running test, with one line naming the folder, when the corpus
// folder (or file) WHERE is not there.
#define SKIP_WITHOUT_CORPUS(where)                                                              \
  do {                                                                                          \
    const std::filesystem::path needed_(where);                                                 \
    if (!std::filesystem::exists(needed_)) GTEST_SKIP() << "no corpus at " << needed_.string(); \
  } while (0)
