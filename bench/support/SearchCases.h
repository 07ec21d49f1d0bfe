// The cases the search benchmarks search: a program folder with n cases saved as the program saves
// them (the remark column is the comment pane's text with CR LF line ends, the remark file its RTF)
// and varied names, dates, places and categories.
#pragma once

#include <unistd.h>

#include <QTextDocument>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/ProgramFolder.h"
#include "cases/CaseStore.h"
#include "platform/FileWrite.h"
#include "platform/Format.h"
#include "platform/QtText.h"
#include "platform/RichTextFile.h"
#include "platform/Rtf.h"
#include "tests/cases/CaseFixtures.h"

namespace search_cases {

// Without remarkBytes each remark is two short lines; with it, case i's runs on in sentences to at
// least remarkBytes(i) bytes.
inline std::unique_ptr<BenchProgramFolder> MakeFolder(int n, size_t (*remarkBytes)(int i) = nullptr) {
    static const char* const surnames[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴"};
    static const char* const given[] = {"伟", "芳", "娜", "敏", "静", "强", "磊", "洋", "艳", "勇", "军", "杰"};
    static const char* const places[] = {"北京市海淀区", "福建省福州市", "上海市", "广东省广州市", "未知地"};
    static const char* const classes[] = {"家人", "亲戚朋友", "历史人物", "临时保存", "同学", "同事"};
    auto h = std::make_unique<BenchProgramFolder>();
    MRecordBase store;
    store.Open(h->dat("Terav.db"), false);
    std::vector<TRecordData> batch;
    batch.reserve(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) {
        TRecordData r;
        r.name = std::string(surnames[i % 10]) + given[(i / 10) % 12] + given[(i / 7) % 12];
        case_fixtures::SpreadBirth(r, i);
        r.className = classes[i % 6];
        r.addrName = places[i % 5];
        r.iProv = 34;
        r.remarkFile = strfmt("case%d_x", i);
        std::string remark = strfmt("性格开朗，做事认真，喜欢读书。\n第%d例，命宫紫微。", i);
        while (remarkBytes && remark.size() < remarkBytes(i)) remark += "运程平稳，事业渐有起色，家宅和睦，宜守不宜攻。";
        QTextDocument doc;
        doc.setPlainText(qs(remark));
        file_write::replaceFile(h->path() + "Terav_f/" + r.remarkFile + ".rtf", rtf::Write(doc));
        r.remarkText = rich_text_file::PlainTextCrlf(doc);
        batch.push_back(std::move(r));
    }
    store.AddRecords(batch);
    // On the disk, as a user's files long have been: no write-back of them runs under the measures.
    ::sync();
    return h;
}

}  // namespace search_cases
