/*
 * Chained element() calls build three images: a 26-element start-up, a three-element stop and a
 * one-element picture that does nothing. An element holds its position, a call identifier, a
 * number or kWholeModule, and optional argument bytes and flags. Positions run from 0 without
 * gaps, and SEQ_LAST stands on the final element only. makeTable() turns the images into one
 * definition per slot, and its result initialises kStoredSequences, the one name here that other
 * files can link to.
 */
#include "data/stored_sequences.h"

#include "kernel/sequence_builder.h"
#include "kernel/stored_answer_address.h"

namespace romdata {
namespace {

using kernel::ArgumentBytes;
using kernel::CallIdentifier;
using kernel::kWholeModule;
using kernel::SEQ_LAST;
using kernel::SequenceImage;

// The methods the sequences call.
constexpr CallIdentifier kSheetInstall{16, 1};
// The first number is shared by calls of one group, the second picks the method: the four sheet
// calls are 16 with 1, 2, 15 and 16.
constexpr CallIdentifier kSheetRemove{16, 2};
constexpr CallIdentifier kSheetUpdateColours{16, 15};
constexpr CallIdentifier kSheetUpdateBgColour{16, 16};
constexpr CallIdentifier kWindowInstall{15, 1};
constexpr CallIdentifier kWindowRemove{15, 2};
constexpr CallIdentifier kWindowRegisterAgency{15, 22};
constexpr CallIdentifier kNoticeInstall{37, 1};
constexpr CallIdentifier kNoticeRegisterWindow{37, 3};
constexpr CallIdentifier kNoticeRegisterAction{37, 8};
constexpr CallIdentifier kParameterInstall{1, 3};
constexpr CallIdentifier kExtensionGetStartupMode{129, 2};
constexpr CallIdentifier kExtensionNotifyApplication{129, 3};
constexpr CallIdentifier kExtensionStartActions{129, 34};
constexpr CallIdentifier kFieldInstall{13, 1};
constexpr CallIdentifier kFieldRegisterAgency{13, 30};
constexpr CallIdentifier kGroupingInstall{19, 1};
constexpr CallIdentifier kMenuInstall{29, 1};
constexpr CallIdentifier kMenuGoTo{29, 22};
constexpr CallIdentifier kAutomatGoSub{27, 10};
constexpr CallIdentifier kDispatcherExitLoop{2, 9};
// Fills a position without other work: elements 22 and 25 of the start-up, and the whole of the
// empty picture.
constexpr CallIdentifier kNop = kernel::kCodeNop;

// Flags the tables carry without effect.
constexpr std::uint16_t kFlag0002 = 0x0002;
// Accompanies the answer address in the start-up, except in element 19, which passes the address
// with no flag.
constexpr std::uint16_t kFlag0040 = 0x0040;

// Answers go to Code - GetAnswer of instance 0.
constexpr ArgumentBytes kAnswerToCode{kernel::storedAnswerAddress(kernel::kCodeGetAnswer, 0, 0)};

// Eleven leading bytes, then the answer address, then 0x03. Start-up elements 21 and 23 share this
// block and differ only in the number they pass, 0 and 1, so a change here reaches both calls.
constexpr ArgumentBytes kMenuOrder = ArgumentBytes{0xFF, 0xFA, 0xFF, 0xFA, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00} +
                                     kAnswerToCode + ArgumentBytes{0x03};

// Instance 0: the start-up of the user interface.
constexpr auto kStartUp =
    SequenceImage<512>{}
        .element(0, kSheetInstall, 0, {0x00, 0x00, 0x00, 0x00, 0x01})
        .element(1, kSheetUpdateColours, 0)
        .element(2, kSheetUpdateBgColour, 0)
        .element(3, kWindowInstall, 0, {0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x40, 0xF6, 0x30, 0xFF, 0xFA})
        .element(4, kWindowRegisterAgency, kWholeModule)
        .element(5, kNoticeRegisterWindow, kWholeModule, kAnswerToCode, kFlag0040)
        .element(6, kParameterInstall, 3, kAnswerToCode, kFlag0040)
        .element(7, kParameterInstall, 5, kAnswerToCode, kFlag0040)
        .element(8, kParameterInstall, 193, kAnswerToCode, kFlag0040)
        .element(9, kParameterInstall, 194, kAnswerToCode, kFlag0040)
        .element(10, kParameterInstall, 195, kAnswerToCode, kFlag0040)
        .element(11, kNoticeInstall, kWholeModule, {}, kFlag0002)
        .element(12, kNoticeRegisterAction, kWholeModule, {}, kFlag0002)
        .element(13, kParameterInstall, kWholeModule, kAnswerToCode, kFlag0040)
        .element(14, kExtensionGetStartupMode, kWholeModule, kAnswerToCode, kFlag0040)
        .element(15, kFieldInstall, kWholeModule, {}, kFlag0002)
        .element(16, kGroupingInstall, kWholeModule)
        .element(17, kFieldRegisterAgency, kWholeModule)
        .element(18, kMenuInstall, kWholeModule)
        .element(19, kExtensionStartActions, kWholeModule, kAnswerToCode)
        .element(20, kAutomatGoSub, 1)
        .element(21, kMenuGoTo, 0, kMenuOrder, kFlag0040)
        .element(22, kNop, kWholeModule, {}, kFlag0002)
        .element(23, kMenuGoTo, 1, kMenuOrder, kFlag0040)
        .element(24, kExtensionNotifyApplication, kWholeModule)
        .element(25, kNop, kWholeModule, {}, SEQ_LAST);

// Instance 1: the stop of the user interface.
constexpr auto kStop = SequenceImage<32>{}
                           .element(0, kWindowRemove, 0)
                           .element(1, kSheetRemove, 0)
                           .element(2, kDispatcherExitLoop, kWholeModule, {}, SEQ_LAST);

// The screen pictures (2 to 72) come with the screens that draw them; until
// then each instance holds an empty picture.
constexpr auto kEmptyPicture = SequenceImage<16>{}.element(0, kNop, kWholeModule, {}, SEQ_LAST);

constexpr kernel::SequenceTable makeTable() {
    kernel::SequenceTable table{};
    for (std::uint16_t instance = 0; instance < table.size(); ++instance) {
        // One image serves all these slots; only the number handed to definition() differs, so
        // slot 40 gets kEmptyPicture.definition(40).
        table[instance] = kEmptyPicture.definition(instance);
    }
    // These two assignments must follow the loop, which has already put the empty picture in slots
    // 0 and 1 and would otherwise overwrite them. Slot and argument have to be the same number.
    table[0] = kStartUp.definition(0);
    table[1] = kStop.definition(1);
    return table;
}

}  // namespace

// A const at namespace scope is private to its file by default; the extern declaration in the
// included header is what gives this one external linkage.
const kernel::SequenceTable kStoredSequences = makeTable();

}  // namespace romdata
