#pragma once
// Headers nearly every test file includes, compiled once per test executable
// (target_precompile_headers in cmake/Quillora.cmake): GoogleTest and the
// standard library's most used parts. Each test file still includes what it
// uses itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>
