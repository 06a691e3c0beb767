#pragma once
// The notices' stored tables: the definitions of the six notices, the class
// of every user error, and the call sequence and notice of every class.

#include "input/notice_tables.h"

namespace input {

extern const NoticeDefinitionTable kNoticeDefinitions;
extern const UserErrorClassTable kUserErrorClassTable;
extern const UserErrorClassRecords kUserErrorClassRecords;

}  // namespace input
