// tests/support/TestPaths.h — where tests find committed fixtures.
#pragma once
#include <string>

// A path below the source tree, e.g. SourcePath("tests/fixtures/x.dat").
std::string SourcePath(const std::string& relative);
