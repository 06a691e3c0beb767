/*
 * Holds the queries whose answers cannot go back to their settings unchanged, each with its
 * answer, the form to send back and the reason. Three helpers write the texts for the stop
 * control, so the SWE and MSC rows differ only in the scan's keyword. The texts are Markdown with
 * their own backticks, except the query itself, which the page sets as code.
 */
#include "tools/scpi_reference/sent_back_notes.h"

namespace scpi_reference {

namespace {

// For "SWE" the text names SWE:CONT and SWE:CONT:OFF. On and off lie in the header and not in the
// parameter, which is why an empty answer has no place in the setting.
std::string stopControl(const std::string& scan) {
    return "the setting names the control, \"STOP:SIGN\", and its header says on or off (`" + scan + ":CONT`, `" +
           scan + ":CONT:OFF`): any other text, `\"\"` too, is refused (-108,\"Parameter not allowed\")";
}

std::string stopControlAnswers(const std::string& scan) {
    return "`\"\"` while the stop control is off, `\"STOP:SIGN\"` while it is on (`" + scan +
           ":CONT:OFF?` the other way round)";
}

// An empty answer means off to CONT? but on to CONT:OFF?, so each needs the other header, with the
// control's name as its parameter.
std::string stopControlSendBack(const std::string& scan) {
    return "`" + scan + ":CONT:OFF \"STOP:SIGN\"` for `\"\"`; `\"STOP:SIGN\"` as it stands (and `" + scan +
           ":CONT \"STOP:SIGN\"` for `" + scan + ":CONT:OFF?`'s `\"\"`)";
}

}  // namespace

// The list is built at the first call and lives until the program ends, so callers may keep the
// reference. The page prints the rows in this order.
const std::vector<SentBackNote>& SentBackNotes() {
    // Each row gives asked, answers, sendBack and why; all four are strings, so two in the wrong
    // order still compile. In a block header such as #14(@2) the 1 says that one digit of length
    // follows, and the 4 counts the characters of (@2). The MEM1 row repeats the values of
    // kSentBackChannel and must change with it.
    static const std::vector<SentBackNote> notes{
        {"SYST:COMM:SER:BYT?", "nothing on a TCP session, which queues -221,\"Settings conflict\"",
         "on the serial line's session, as it stands",
         "byte escaping is the serial line's: a TCP session's query and setting are refused"},
        {"SYST:COMM:SER:CONT:RTS?", "`0` without the RTS/CTS handshake, `STAN` with it",
         "`SYST:COMM:SER:CONT:RTS OFF` for `0`; `STAN` as it stands",
         "the setting takes the keywords OFF and STANdard: a number is refused (-128,\"Numeric data not allowed\")"},
        {"SWE:CONT?", stopControlAnswers("SWE"), stopControlSendBack("SWE"), stopControl("SWE")},
        {"MSC:CONT?", stopControlAnswers("MSC"), stopControlSendBack("MSC"), stopControl("MSC")},
        {"MSC:CHAN?", "the channel's number: `0`", "`MSC:CHAN MEM0`: the number behind `MEM`",
         "the setting names a channel (`MEMn`, or `NEXT`): a number is refused (-128,\"Numeric data not allowed\")"},
        {"DISP:LOCK?", "`0`: 1 while menu 0 (`DISP:LOCK? n`: menu n) is locked, else 0",
         "`DISP:UNL 0` for `0`; `DISP:LOCK 0` for `1`",
         "the setting names the menu it locks (`DISP:UNL` the menu it unlocks), the query answers whether it is "
         "locked: its 0 sent back locks menu 0"},
        {"MEM:CONT? MEM1", "`100000000,70,FM,120000,#14(@2),0,0,1,0,1`: the antenna as a channel list in a block",
         "`MEM:CONT MEM1,100000000,70,FM,120000,(@2),0,0,1,0,1`: the list without its block header",
         "the antenna comes as `ROUT:CLOS:STAT?` answers it and goes back as a channel list: a block is refused "
         "there (-168,\"Block data not allowed\"); after `FORM:MEM PACK` the answer is one block, which "
         "`MEM:CONT MEM1,#216...` takes back as it stands"},
        {"ROUT:CLOS? (@1)", "`0`: 1 when the listed antennas are in use, else 0",
         "`ROUT:CLOS (@0)`: the list of the antenna in use, which `ROUT:CLOS:STAT?` answers as `#14(@0)`, "
         "without its block header",
         "the query asks about the antennas it lists; its 0 or 1 names none (-102,\"Syntax error\" sent back)"},
        {"ROUT:PATH? DIPOLE", "`#14(@5)`: the path's antenna as a channel list in a block",
         "`ROUT:PATH:DEL DIPOLE;:ROUT:PATH DIPOLE,(@5)`",
         "the list goes back without its block header (-168,\"Block data not allowed\"), and a path of a name "
         "that is taken is refused (-293,\"Referenced name already exists\"): delete it first (`ROUT:PATH:DEL` "
         "takes the name as a word, so a name with a blank, such as `'RUSKA HF'`, goes only with "
         "`ROUT:PATH:DEL:ALL`)"},
    };
    return notes;
}

}  // namespace scpi_reference
