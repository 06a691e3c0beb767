#pragma once
// The queries whose answer their setting does not take back as it stands:
// each as it is asked on the default rack, what it answers, the form to
// send back and why, for the reference page. A test sends the answer of
// every query of a setting back and holds the firmware to this list.

#include <string>
#include <vector>

namespace scpi_reference {

struct SentBackNote {
    std::string asked;     // the query, with the parameters it was asked with
    std::string answers;   // what it answers
    std::string sendBack;  // the message that sets what it answered first, then words
    std::string why;
};

const std::vector<SentBackNote>& SentBackNotes();

// The memory channel the notes' MEM:CONT? reads: the setting that stores it.
inline constexpr const char* kSentBackChannel = "MEM:CONT MEM1,100000000,70,FM,120000,(@2),0,0,1,0,1";

}  // namespace scpi_reference
