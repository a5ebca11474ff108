// app/DataFolder.h — where "Ulmeta.dat" is read from and where it and the logs are written.
// Chosen once at start-up on the UI thread; a plain value afterwards.
#pragma once
#include <string>

struct CDataFolders {
    std::string LoadDir;  // holds the "Ulmeta.dat" to load; trailing separator kept
    std::string SaveDir;  // receives the saves and the day's logs; trailing separator kept
};

// The choice for a program in programDir with the user's folder userDir:
//  - userDir holds "Ulmeta.dat": the data lives there; load from it and save to it (a read-only
//    installation that was moved to the user's folder stays there, so no change is left behind
//    in a file the next start would not read);
//  - otherwise load from programDir, and save and log to programDir when writable is true,
//    else to userDir.
CDataFolders ChooseDataFolders(const std::string& programDir, const std::string& userDir,
                               bool programDirWritable);

// The choice for this system: on Windows by the rule above with ProgramDir and
// %APPDATA%\Orvex\Ulmeta\ (probing ProgramDir once); on POSIX everything in the user's data
// folder. The user's folder is created when it is chosen for saving.
CDataFolders SystemDataFolders();
