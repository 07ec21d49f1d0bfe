// A temporary program folder (dat/, script/, doc/, skins/, Terav_f/) set as TERAV_HOME for one test.
#pragma once

#include <string>
#include <vector>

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

// The names of the files under home's dat/ (a program folder, with its trailing '/') that hold text,
// in UTF-8 or in GBK: where a deleted case's words could still lie.
std::vector<std::string> datFilesHolding(const std::string& home, const std::string& text);
