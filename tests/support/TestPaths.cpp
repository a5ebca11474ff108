// tests/support/TestPaths.cpp — where tests find committed fixtures.
#include "support/TestPaths.h"

std::string SourcePath(const std::string& relative) {
    return std::string(ULMETA_SOURCE_DIR) + "/" + relative;
}
