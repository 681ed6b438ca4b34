// A system call's failure as an error code: the common causes by name, the
// others by their errno name (never the C library's localised sentence).
#pragma once

#include <cerrno>
#include <cstring>
#include <string>

#include "error_code.h"

namespace tessaryn {

inline Error errnoError(int number) {
  switch (number) {
    case ENOSPC:
    case EDQUOT: return {ErrorCode::diskFull};
    case EACCES:
    case EPERM: return {ErrorCode::permissionDenied};
    case EROFS: return {ErrorCode::readOnlyDisk};
    default: {
      const char* name = ::strerrorname_np(number);
      return {ErrorCode::systemError, name ? name : std::to_string(number)};
    }
  }
}

}  // namespace tessaryn
