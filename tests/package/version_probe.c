/* Prints the version information of the Windows programs named, as
 * Explorer reads it (GetFileVersionInfo), and how many icons Explorer finds
 * in each (ExtractIconEx), a line each:
 *   FILE: fixed FileVersion A.B.C.D, ProductVersion "V", FileVersion "V", ProductName "N", icons I
 * and ends 1 if any has no version information.
 *   version_probe.exe FILE...
 * Cross-built with MinGW-w64 and run under Wine by the package tests. */
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>

/* The string NAME of the first language and code page that the file's
 * translation table lists, as Explorer reads it. */
static const wchar_t *string_value(void *info, const wchar_t *name) {
  struct { WORD language, code_page; } *translation = NULL;
  UINT translations = 0;
  if (!VerQueryValueW(info, L"\\VarFileInfo\\Translation", (void **)&translation, &translations) ||
      translations < sizeof *translation)
    return L"(no translation table)";
  wchar_t path[128];
  wchar_t *value = NULL;
  UINT size = 0;
  swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language, translation->code_page, name);
  if (!VerQueryValueW(info, path, (void **)&value, &size) || !size) return L"(none)";
  return value;
}

int wmain(int argc, wchar_t **argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(argv[i], &handle);
    void *info = size ? HeapAlloc(GetProcessHeap(), 0, size) : NULL;
    VS_FIXEDFILEINFO *fixed = NULL;
    UINT fixed_size = 0;
    if (!info || !GetFileVersionInfoW(argv[i], 0, size, info) ||
        !VerQueryValueW(info, L"\\", (void **)&fixed, &fixed_size) || fixed_size < sizeof *fixed) {
      wprintf(L"%ls: no version information\n", argv[i]);
      status = 1;
      continue;
    }
    wprintf(L"%ls: fixed FileVersion %u.%u.%u.%u, ProductVersion \"%ls\", FileVersion \"%ls\", ProductName \"%ls\", icons %u\n",
            argv[i], HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
            HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS),
            string_value(info, L"ProductVersion"), string_value(info, L"FileVersion"),
            string_value(info, L"ProductName"), ExtractIconExW(argv[i], -1, NULL, NULL, 0));
    HeapFree(GetProcessHeap(), 0, info);
  }
  return status;
}
