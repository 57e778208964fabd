// Files and folders over the phone-path mapping.
//
// Phone paths use backslashes (a slash is taken as well); every path is rooted, so "a\b" and "\a\b" both name
// /a/b. A component that does not exist as spelled is matched without regard to case (the folder is read each
// time; nothing is cached). A share mode of 0 excludes every other open of the file, in this process and in
// others: the second open fails with ERROR_SHARING_VIOLATION. Any other share mode is a shared open, which an
// exclusive open excludes in turn. The lock belongs to the file the path names when the open succeeds: a file
// replaced by rename is a new file, and a handle that held the old one keeps the new one locked as well when the
// replacement was its own MoveFileEx.
#pragma once

#include <cstdio>
#include <string>

#include "KernelObject.h"
#include "WinTypes.h"

// The Linux path of a phone path, with each component that does not exist as spelled replaced by the existing
// entry whose name matches it without regard to case (the first by name when several do).
std::string PhonePathToLinux(const WCHAR* phonePath);
// The phone path of a Linux path: "/" becomes "\", UTF-8 becomes UTF-16.
std::u16string LinuxPathToPhone(const std::string& linuxPath);

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u

#define FILE_SHARE_READ 0x1
#define FILE_SHARE_WRITE 0x2
#define FILE_SHARE_DELETE 0x4

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x1
#define FILE_ATTRIBUTE_HIDDEN 0x2
#define FILE_ATTRIBUTE_SYSTEM 0x4
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define FILE_ATTRIBUTE_ARCHIVE 0x20
#define FILE_ATTRIBUTE_NORMAL 0x80
#define FILE_ATTRIBUTE_TEMPORARY 0x100
#define FILE_ATTRIBUTE_COMPRESSED 0x800
#define FILE_ATTRIBUTE_INROM 0x40
#define FILE_ATTRIBUTE_ROMMODULE 0x2000

#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

#define MOVEFILE_REPLACE_EXISTING 0x1
#define MOVEFILE_COPY_ALLOWED 0x2
#define MOVEFILE_WRITE_THROUGH 0x8

#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_FILENAME_EXCED_RANGE 206L

struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};
typedef OVERLAPPED* LPOVERLAPPED;

struct WIN32_FIND_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwOID;
  WCHAR cFileName[MAX_PATH];
};
typedef WIN32_FIND_DATA WIN32_FIND_DATAW;
typedef WIN32_FIND_DATA* LPWIN32_FIND_DATA;
typedef WIN32_FIND_DATA* PWIN32_FIND_DATA;
typedef WIN32_FIND_DATA* LPWIN32_FIND_DATAW;

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel };

struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};
typedef WIN32_FILE_ATTRIBUTE_DATA* LPWIN32_FILE_ATTRIBUTE_DATA;

// Handles: closed with CloseHandle. INVALID_HANDLE_VALUE on failure, with GetLastError telling why.
HANDLE CreateFile(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security, DWORD creation,
                  DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL SetEndOfFile(HANDLE file);  // the file ends at the file pointer
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);

BOOL DeleteFile(LPCWSTR path);  // refused while the file is held exclusively or is read-only
BOOL CopyFile(LPCWSTR existing, LPCWSTR target, BOOL failIfExists);
// Fails with ERROR_ALREADY_EXISTS when the target exists; copies and deletes across file systems.
BOOL MoveFile(LPCWSTR existing, LPCWSTR target);
// MOVEFILE_REPLACE_EXISTING replaces the target by one rename, also while the caller holds it open exclusively
// (the new file stays locked until that handle is closed); a target another holds exclusively is kept
// (ERROR_SHARING_VIOLATION). MOVEFILE_WRITE_THROUGH makes the rename durable before returning.
BOOL MoveFileEx(LPCWSTR existing, LPCWSTR target, DWORD flags);
BOOL CreateDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectory(LPCWSTR path);
// A folder is exactly FILE_ATTRIBUTE_DIRECTORY; a file FILE_ATTRIBUTE_NORMAL, or FILE_ATTRIBUTE_READONLY when
// it cannot be written. A symbolic link that the path names is followed here (a search never follows one).
DWORD GetFileAttributes(LPCWSTR path);
BOOL SetFileAttributes(LPCWSTR path, DWORD attributes);  // only FILE_ATTRIBUTE_READONLY has an effect
BOOL GetFileAttributesEx(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info);
BOOL GetDiskFreeSpaceEx(LPCWSTR path, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total,
                        ULARGE_INTEGER* totalFree);

// Folder search with "*" and "?" ("*.*" matches every name, "name.*" also "name"), without regard to case.
// Entries come by name, never "." or ".."; a folder is exactly FILE_ATTRIBUTE_DIRECTORY, a symbolic link a plain
// entry that is never followed. The handle is closed with FindClose.
HANDLE FindFirstFile(LPCWSTR pattern, LPWIN32_FIND_DATA data);
BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA data);
BOOL FindClose(HANDLE find);

// The C library's files through the mapping; an open is shared (refused while a share-mode-0 handle is held).
// "w" is refused (ERROR_SHARING_VIOLATION) while any other open holds the file, so it never cuts a file in use.
FILE* _wfopen(const WCHAR* path, const WCHAR* mode);
int _wremove(const WCHAR* path);
int _wrename(const WCHAR* existing, const WCHAR* target);  // fails when the target exists

#define CreateFileW CreateFile
#define DeleteFileW DeleteFile
#define CopyFileW CopyFile
#define MoveFileW MoveFile
#define MoveFileExW MoveFileEx
#define CreateDirectoryW CreateDirectory
#define RemoveDirectoryW RemoveDirectory
#define GetFileAttributesW GetFileAttributes
#define SetFileAttributesW SetFileAttributes
#define GetFileAttributesExW GetFileAttributesEx
#define GetDiskFreeSpaceExW GetDiskFreeSpaceEx
#define FindFirstFileW FindFirstFile
#define FindNextFileW FindNextFile
