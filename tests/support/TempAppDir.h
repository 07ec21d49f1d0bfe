// A temporary program folder (dat/, script/, doc/, skins/, Terav_f/) set as TERAV_HOME for one test.
#pragma once

#include <string>

class TempAppDir {
public:
    // withShippedData copies the built program folder's dat/ and script/ files in.
    explicit TempAppDir(bool withShippedData = false);
    ~TempAppDir();
    TempAppDir(const TempAppDir&) = delete;
    TempAppDir& operator=(const TempAppDir&) = delete;

    const std::string& path() const { return path_; }  // with a trailing '/'
    std::string dat(const std::string& name = "") const { return path_ + "dat/" + name; }
    void writeFile(const std::string& relative, const std::string& bytes) const;
    std::string readFile(const std::string& relative) const;

private:
    std::string path_;
    std::string oldHome_;
    bool hadOldHome_ = false;
};

// The program folder the build assembled (shipped data files).
std::string builtProgramDir();
