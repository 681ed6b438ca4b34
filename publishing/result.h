#pragma once

#include "error_code.h"

namespace tessaryn::publishing {

// The whole native side's error type: a code the page words, and a detail.
using tessaryn::Error;
using tessaryn::ErrorCode;
using tessaryn::Result;

}  // namespace tessaryn::publishing
