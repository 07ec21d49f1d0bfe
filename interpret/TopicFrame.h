// The frame the nine natal topics share: heading, palace introduction, empty-palace sentences,
// main-star and stem texts, the topic's rows, the composed paragraph. The topics and their fixed
// order are the table kNatalTopics.
#pragma once

#include <string>
#include <vector>

#include "interpret/Topics.h"
#include "platform/ReportPane.h"

struct TopicSpec {
    const char* heading;
    bool blankLineBefore;          // "\r\n%s" rather than "%s"
    int textRole;                  // palace of the empty-palace test and the star and stem texts
    bool mainStarTexts;            // texts 780 + 20·R + star id
    int stemTextBase;              // texts base + 20·k + target role; 0 for none
    const char* texts;             // keyed resource: "intro", "empty1", "empty2" and the row sentences
    void (*explain)(TopicRun&);
    TopicTables (*tables)();
    bool starNature = false;       // the character topic's star-nature text
    bool extraBreak = false;       // the character paragraph ends with one more line break
    bool closingBlank = false;     // a line holding one blank closes the natal topics
};

extern const TopicSpec kNatalTopics[9];

// Writes one topic into the pane (none: the paragraph is built and dropped) and appends the rows
// that held to trace when given.
void WriteTopic(const TopicSpec& t, Rx x, MExplainFilter& filter, ReportPane* pane,
                std::vector<FiredRow>* trace = nullptr);
