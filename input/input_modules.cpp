#include "input/input_modules.h"

#include "input/character.h"
#include "input/notice.h"

namespace input {

void registerInputModules() {
    kernel::registerModule(kCharacterModule, &characterDescriptor);
    kernel::registerModule(kNoticeModule, &noticeDescriptor);
}

}  // namespace input
