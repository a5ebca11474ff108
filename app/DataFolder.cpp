// app/DataFolder.cpp — the data-folder rule. A program installed where it cannot write (Program
// Files, a read-only mount) would otherwise lose every change silently.
#include "app/DataFolder.h"

#include "platform/Files.h"

CDataFolders ChooseDataFolders(const std::string& programDir, const std::string& userDir,
                               bool programDirWritable) {
    CDataFolders folders;
    if (!userDir.empty() && plat::PathExists(userDir + "Ulmeta.dat")) {
        folders.LoadDir = userDir;
        folders.SaveDir = userDir;
        return folders;
    }
    folders.LoadDir = programDir;
    folders.SaveDir = (programDirWritable || userDir.empty()) ? programDir : userDir;
    return folders;
}

CDataFolders SystemDataFolders() {
    const std::string userDir = plat::UserDataDir();
    CDataFolders folders;
    if (!plat::KeepsDataBesideProgram() && !userDir.empty()) {
        folders.LoadDir = userDir;
        folders.SaveDir = userDir;
    } else {
        const std::string programDir = plat::ProgramDir();
        folders = ChooseDataFolders(programDir, userDir, plat::IsDirectoryWritable(programDir));
    }
    plat::EnsureDirectory(folders.SaveDir);
    return folders;
}
