// The playlist's file dialogs on Qt: the multi-select open dialog and the
// folder browser of the system services.
#pragma once

#include "PList.h"

class TSysHelper;

class TPlayListDialogsQt : public TPlayListDialogs {
public:
    explicit TPlayListDialogsQt(TSysHelper& SysHelper) : FSysHelper(SysHelper) {}

    std::vector<std::string> OpenFiles(const std::string& Title, const std::string& Filter,
                                       const std::string& InitialDir) override;
    std::string BrowseForFolder(const std::string& Initial) override;
    std::string SaveFile(const std::string& Title, const std::string& Filter, const std::string& InitialDir,
                         int& FilterIndex) override;

private:
    TSysHelper& FSysHelper;
};
