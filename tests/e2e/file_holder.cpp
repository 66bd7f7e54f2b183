// file_holder.cpp: zarn_e2e_holder.exe, another program that holds a file
// open the way an editor or a viewer may, so that zarntool.exe meets a
// file it cannot replace. Started by the driver (e2e::HeldFile):
//
//   zarn_e2e_holder.exe PATH SHARE READY STOP
//
// opens PATH for reading with the share mode SHARE ("none": 0, nothing else
// may open it; "nodelete": reading and writing shared, deleting and
// renaming not), sets the named event READY once it holds the file, and
// waits for the named event STOP (60 s at most) before it lets go and
// ends. Exit status 0, or 1 when the file could not be opened, 2 for a
// wrong call.
#include <windows.h>

#include <string.h>

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  DWORD share = 0;
  if (strcmp(argv[2], "nodelete") == 0) {
    share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  } else if (strcmp(argv[2], "none") != 0) {
    return 2;
  }
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]);
  HANDLE stop = OpenEventA(SYNCHRONIZE, FALSE, argv[4]);
  if (!ready || !stop) return 2;
  HANDLE file = CreateFileA(argv[1], GENERIC_READ, share, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return 1;
  SetEvent(ready);
  WaitForSingleObject(stop, 60000);
  CloseHandle(file);
  return 0;
}
