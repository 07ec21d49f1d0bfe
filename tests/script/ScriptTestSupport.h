// Runs script text through a real machine in a temporary program folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/AppPaths.h"
#include "platform/Text.h"
#include "script/LuaMachine.h"
#include "tests/support/TempAppDir.h"

inline std::string headerOf(const std::string& fileName) {
    return "***----------------------" + fileName + "------------------***\r\n";
}

class ScriptRunTest : public ::testing::Test {
protected:
    TempAppDir dir;
    MLuaMachine machine;

    // Writes the bytes as script/<name> and runs it.
    bool runBytes(const std::string& bytes, const std::string& name = "t.lua") {
        dir.writeFile("script/" + name, bytes);
        return machine.RunFile(dir.path() + "script/" + name);
    }
    // The machine's output (GBK, as scripts write it) as the pane shows it.
    std::string output() const { return text::gbkToUtf8(machine.GetOutput()); }
    // Runs code that must succeed and returns what it wrote behind the header.
    std::string body(const std::string& code) {
        bool ok = runBytes(code);
        std::string out = output();
        EXPECT_TRUE(ok) << out;
        EXPECT_EQ(out.substr(0, headerOf("t.lua").size()), headerOf("t.lua"));
        return out.substr(std::min(out.size(), headerOf("t.lua").size()));
    }
    // Runs code that must fail and returns the text behind "错误信息：".
    std::string failure(const std::string& code) {
        bool ok = runBytes(code);
        std::string out = output();
        EXPECT_FALSE(ok) << out;
        std::string lead = headerOf("t.lua") + "错误信息：";
        EXPECT_EQ(out.substr(0, lead.size()), lead);
        return out.substr(std::min(out.size(), lead.size()));
    }
};
