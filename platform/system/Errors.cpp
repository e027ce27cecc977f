/*
 * Keeps a last-error code for each thread and translates errno values into system error codes. The
 * translation only returns its result, so a caller that wants it reported passes it to
 * SetLastError itself.
 */
#include "platform/system/Errors.h"

#include <cerrno>

namespace {
thread_local DWORD lastError = 0;
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD e) { lastError = e; }

DWORD ErrnoToError(int e) {
  switch (e) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case EAGAIN:
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EINVAL:
    case ENAMETOOLONG: return ERROR_INVALID_PARAMETER;
    // An errno not listed above, EIO for example, becomes a write fault, whatever kind of call
    // failed.
    default: return ERROR_WRITE_FAULT;
  }
}
