// A real program folder for benchmarks: the assembled one copied to a temp folder set as TERAV_HOME,
// with dat/set.ini as the chart-settings dialog leaves it at its defaults, so a benchmark measures
// what a user gets.
#pragma once

#include "tests/support/TempAppDir.h"

class BenchProgramFolder : public TempAppDir {
public:
    BenchProgramFolder() : TempAppDir(true) {
        writeFile("dat/set.ini",
                  "[terav]\r\ntg5=0\r\ntg7=0\r\ntg9=0\r\ntm=0\r\nrun=0\r\nshowfu=1\r\nshowxiao=1\r\nsave=0\r\n"
                  "idate=0\r\nileft=0\r\nmiaoxian=0\r\niYunLi=0\r\nzishi=0\r\nbZiHua=1\r\niMiaoSymbol=0\r\n"
                  "[set]\r\niFontSizeVar=0\r\nbChangeMenuSize=1\r\nbCellColor=1\r\n");
    }
};
