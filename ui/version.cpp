// The version string that the system's version command finds in the program file.
[[gnu::used, gnu::retain]] extern const char pellmarkVersion[] = "$VER: pellmark 1.1 [OS4/PPC]";
