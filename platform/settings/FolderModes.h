// Whether the file system under a folder keeps the modes the program sets:
// FAT, exFAT and CIFS without Unix extensions show every file and folder
// with the modes their mount was given and let no chmod change them, so a
// settings folder there can never be closed to others by its mode.
#pragma once

// True unless a file made there for the user alone (mode 0600) shows with
// any other mode. Judged once a file system for the run; where no file can
// be made there it is taken to keep them.
bool KeepsUnixModes(int folder);
