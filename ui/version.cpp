// The version string that the system's version command finds in the program file.
[[gnu::used]] extern const char pellmarkVersion[] = "$VER: pellmark 1.1 [OS4/PPC]";
