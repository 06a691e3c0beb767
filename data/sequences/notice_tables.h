#pragma once
// The notices' stored tables: the definitions of the six notices, the class
// of every user error, and the call sequence and notice of every class.

#include "input/notice/notice_tables.h"

namespace romdata {

extern const input::NoticeDefinitionTable kNoticeDefinitions;
extern const input::UserErrorClassTable kUserErrorClassTable;
extern const input::UserErrorClassRecords kUserErrorClassRecords;
extern const input::AnswerKeyTable kAnswerKeyTable;
extern const input::AnswerCodeTable kAnswerCodeTable;
extern const input::DisplayTimes kDefaultDisplayTimes;
extern const input::NoticeNextStates kNoticeNextStates;

}  // namespace romdata
